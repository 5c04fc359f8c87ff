// How a stop ends that its caller gave up, the same for both classic recognisers: in a
// cancellation, with the socket closed as going away (1001), and with the client idle
// afterwards rather than holding the close as a lost connection.
#include "ScriptedRecognizers.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(ClassicRecognizerStop, ACancelledStopEndsInCancellationClosesWithGoingAwayAndLeavesTheClientIdle)
{
    enum class CancelWhile { waitingForTheFinalResult, sendingTheEndOfAudio };
    for (const auto &kind : {doubaoKind(), qwenKind()}) {
        for (const auto moment : {CancelWhile::waitingForTheFinalResult, CancelWhile::sendingTheEndOfAudio}) {
            SCOPED_TRACE(std::string(kind.name) + (moment == CancelWhile::sendingTheEndOfAudio ? ", sending" : ", waiting"));
            ManualClock clock;
            auto sockets = std::make_shared<ScriptedSockets>();
            sockets->script = kind.server;
            sockets->answerTheEnd = false;
            const auto client = kind.make(sockets, clock);
            ASSERT_EQ(describe(finish(client.connect())), "ok");
            auto &server = sockets->last()->server();
            if (moment == CancelWhile::sendingTheEndOfAudio)
                server.holdSends(true);

            auto stop = client.stop();
            if (moment == CancelWhile::sendingTheEndOfAudio) {
                ASSERT_TRUE(waitUntil([&] { return server.pendingSendCount() == 1; }));
            } else {
                ASSERT_TRUE(waitUntil([&] {
                    const auto sent = server.sentMessages();
                    return !sent.empty() && kind.endsTheAudio(sent.back());
                }));
                // Round trips through the client's executor (audio while stopping is
                // dropped) let the stop get from its last send into the wait.
                for (int i = 0; i < 5; ++i)
                    finish(client.sendAudio(QByteArray(4, 'x')));
                ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; })); // the finalization timeout
            }
            stop.cancel();

            EXPECT_EQ(describe(finish(stop)), "cancelled");
            ASSERT_FALSE(server.closeCalls().empty());
            EXPECT_EQ(server.closeCalls().front(), 1001);
            EXPECT_TRUE(waitUntil([&] { return clock.pendingTimers() == 0; }));
            // Idle, with nothing of the close kept as a failure: audio is dropped and a
            // stop hands back nothing.
            EXPECT_EQ(describe(finish(client.sendAudio(QByteArray(4, 'a')))), "ok");
            EXPECT_EQ(finish(client.stop()).take(), "");

            // The next utterance runs as usual.
            sockets->answerTheEnd = true;
            ASSERT_EQ(describe(finish(client.connect())), "ok");
            EXPECT_EQ(finish(client.stop()).take(), "done");
        }
    }
}
