// What the three recogniser clients let out: VelmoError and CancelledError only, whatever
// the socket layer fails with underneath. Each table runs once per client.
#include "ScriptedRecognizers.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const std::vector<ClientKind> allClients()
{
    return {doubaoKind(), qwenKind(), omniKind()};
}

// A packet of 4096 bytes: enough audio for the omni client to ask for a response.
QByteArray packet()
{
    return QByteArray(4096, '\x02');
}

} // namespace

// The server's close after its final result is the normal end, but the socket is gone:
// audio sent after it fails with the client's own text, not the socket layer's.
TEST(ClientErrorEdge, AudioAfterTheServersFinalResultAndCloseFailsWithTheClientsDisconnect)
{
    for (const auto &kind : allClients()) {
        SCOPED_TRACE(kind.name);
        ManualClock clock;
        auto sockets = std::make_shared<ScriptedSockets>();
        sockets->script = kind.server;
        const auto client = kind.make(sockets, clock);
        ASSERT_EQ(describe(finish(client.connect())), "ok");
        for (const auto &message : kind.finalResult)
            sockets->last()->server().pushToClient(message);
        sockets->last()->server().dropConnection(QStringLiteral("Socket is not connected"));
        settle();

        EXPECT_EQ(describe(finish(client.sendAudio(packet()))), kind.disconnected);
        finish(client.disconnect());
    }
}

// A socket layer failing in its own way at every step of an utterance: each operation
// ends well, with a VelmoError or with a cancellation, never with the socket's error.
TEST(ClientErrorEdge, NoOtherErrorTypeEscapesWhereverTheSocketFails)
{
    struct Failure {
        const char *name;
        std::exception_ptr error;
    };
    const Failure failures[] = {
        {"socket error", std::make_exception_ptr(WebSocketError(QStringLiteral("Socket is not connected")))},
        {"foreign error", std::make_exception_ptr(std::runtime_error("transport exploded"))},
    };
    struct Where {
        std::string name;
        HostileOperation operation;
        int from;
    };
    std::vector<Where> places{{"open", HostileOperation::open, 1}};
    // Sends: handshake or session update, two packets, end of audio, the omni response
    // request. Receives: the handshake replies, then the stream.
    for (int from = 1; from <= 6; ++from) {
        places.push_back({"send " + std::to_string(from), HostileOperation::send, from});
        places.push_back({"receive " + std::to_string(from), HostileOperation::receive, from});
    }

    for (const auto &kind : allClients()) {
        for (const auto &failure : failures) {
            for (const auto &where : places) {
                SCOPED_TRACE(std::string(kind.name) + ", " + failure.name + " from " + where.name);
                ManualClock clock;
                auto sockets = std::make_shared<ScriptedSockets>();
                sockets->script = kind.server;
                sockets->failing = where.operation;
                sockets->failFrom = where.from;
                sockets->error = failure.error;
                const auto client = kind.make(sockets, clock);

                std::vector<std::string> outcomes;
                outcomes.push_back(describe(advanceUntilFinished(clock, client.connect())));
                outcomes.push_back(describe(advanceUntilFinished(clock, client.sendAudio(packet()))));
                outcomes.push_back(describe(advanceUntilFinished(clock, client.sendAudio(packet()))));
                outcomes.push_back(describe(advanceUntilFinished(clock, client.stop())));
                outcomes.push_back(describe(advanceUntilFinished(clock, client.stop())));
                for (const auto &outcome : outcomes)
                    EXPECT_FALSE(outcome.starts_with("other: ")) << outcome;
                // A connect the socket failed reports the client's lost connection.
                if (outcomes.front() != "ok")
                    EXPECT_EQ(outcomes.front(), kind.disconnected);
                finish(client.disconnect());
            }
        }
    }
}

// A disconnect (a reset, for the omni client) while the handshake waits takes the client
// over: the connect ends as abandoned, not with the error of the socket the disconnect
// closed under it.
TEST(ClientErrorEdge, AConnectOvertakenByADisconnectEndsInCancellation)
{
    for (const auto &kind : allClients()) {
        SCOPED_TRACE(kind.name);
        ManualClock clock;
        auto sockets = std::make_shared<ScriptedSockets>();
        sockets->script.answer = [](const WebSocketMessage &, bool) { return std::vector<WebSocketMessage>(); }; // silent
        const auto client = kind.make(sockets, clock);
        auto connecting = client.connect();
        ASSERT_TRUE(waitUntil([&] { return sockets->last() && sockets->last()->server().hasPendingReceive(); }));
        finish(client.disconnect());

        EXPECT_EQ(describe(finish(connecting)), "cancelled");
        EXPECT_EQ(sockets->last()->server().closeCalls(), std::vector<int>{1000});
        EXPECT_EQ(describe(finish(client.sendAudio(packet()))), "ok") << "idle: dropped";
    }
}
