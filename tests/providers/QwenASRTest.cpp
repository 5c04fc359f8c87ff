/*
 * Drives the QwenASR realtime client through in-memory sockets, using virtual time and a scripted
 * grant fetch from the harness. Each test starts connect, sendAudio or stop as a cancellable task,
 * pushes scripted server JSON events onto the socket, and then checks the event types the client
 * sent, the close codes, and the text or error each call ends with. connectStreaming completes the
 * handshake by answering session.created and session.updated. Timeouts fire only when the manual
 * clock is advanced after a timer is armed. After a stop or a failure the client is idle again,
 * and audio sent then is dropped without error.
 */
#include "RealtimeClientHarness.h"

#include "providers/QwenASR.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

// The server's last event for an utterance; stop returns its text once this arrives.
const char *const kFinished = R"({"type":"session.finished"})";

// One client on in-memory sockets, with virtual time and a scripted grant fetch.
struct QwenASRHarness : RealtimeClientHarness<QwenASR> {
    // Every grant the harness fetches carries this URL, which the first test compares with the
    // socket's request.
    QwenASRHarness()
        : RealtimeClientHarness(QStringLiteral("wss://127.0.0.1:9/ws/asr/qwen?token=tok&t=1"))
    {
    }

    TaskHandle<PartialTranscriptStream> startConnect(PartialTextCallback onPartial = {})
    {
        // The lambda keeps its own copy of the client pointer, so the task stays valid while it
        // runs.
        return start([c = client, onPartial](CancellationToken token) { return c->connect(onPartial, token); });
    }
    // Connects through the handshake and returns the stream of the new socket.
    PartialTranscriptStream connectStreaming(PartialTextCallback onPartial = {})
    {
        // Taken before connecting, this index names the socket the new connect opens even when
        // earlier sockets remain in the factory's list.
        const int index = int(sockets->sockets().size());
        auto task = startConnect(std::move(onPartial));
        acceptSession(*socket(index));
        return finish(task).take();
    }
    TaskHandle<void> startSend(QByteArray packet)
    {
        return start([c = client, packet](CancellationToken token) { return c->sendAudio(packet, token); });
    }
    TaskHandle<QString> startStop()
    {
        return start([c = client](CancellationToken token) { return c->stop(token); });
    }
};

// Tests use this fixture's harness; tests that need a fresh clock and socket list build their own
// QwenASRHarness.
struct QwenASRTest : ::testing::Test, QwenASRHarness {};

} // namespace

TEST_F(QwenASRTest, StreamsAudioAndReturnsTheJoinedTranscriptWhenTheSessionFinishes)
{
    // The final event is complete however the server then ends the connection.
    enum class ServerEnd { staysOpen, closesRightAfterFinal, finishedAndClosedBeforeStop };
    // The same utterance is run against three server endings to show that stop's text does not
    // depend on when the connection closes.
    for (const auto end : {ServerEnd::staysOpen, ServerEnd::closesRightAfterFinal, ServerEnd::finishedAndClosedBeforeStop}) {
        SCOPED_TRACE(int(end));
        int partialCalls = 0;
        const int index = int(sockets->sockets().size());
        auto stream = connectStreaming([&](const QString &) { ++partialCalls; });
        auto s = socket(index);
        EXPECT_EQ(s->request().url.toString(), grant.url);
        EXPECT_EQ(s->request().headers, (QList<QPair<QByteArray, QByteArray>>{{"OpenAI-Beta", "realtime=v1"}}));
        EXPECT_EQ(s->request().timeout, 60s);
        // The request's executor must match the client's, so the socket and the client share one
        // thread.
        EXPECT_EQ(s->request().executor, client->executor()) << "the socket lives on the client's thread";

        const QByteArray packet(4096, '\x07');
        EXPECT_EQ(describe(finish(startSend(packet))), "ok");
        // An empty packet is still sent as an append event with empty audio, as the check on
        // sent.at(2) shows.
        EXPECT_EQ(describe(finish(startSend(QByteArray()))), "ok");
        // The expected text "Hello world.How are you" is built as follows. The completed
        // transcript " Hello world." supersedes the "Hel"/"lo" partial. The last unfinished text
        // "How are" with stash " you\n" is added after it, and the surrounding whitespace is gone.
        s->pushToClient(serverEvent(R"({"type":"conversation.item.input_audio_transcription.text","text":"Hel","stash":"lo"})"));
        s->pushToClient(serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":" Hello world."})"));
        s->pushToClient(serverEvent(R"({"type":"input_audio_buffer.speech_stopped"})"));
        s->pushToClient(serverEvent(R"({"type":"conversation.item.input_audio_transcription.text","text":"How are","stash":" you\n"})"));
        if (end == ServerEnd::finishedAndClosedBeforeStop) {
            s->pushToClient(serverEvent(kFinished));
            s->dropConnection();
            // Draining runs the client's pending work, so both events are handled before stop is
            // called.
            drain(); // the client has seen the final event and the close before stop
        }

        auto stop = startStop();
        if (end != ServerEnd::finishedAndClosedBeforeStop) {
            // kFinished is only pushed after the client has sent session.finish, so the final
            // event answers that request.
            ASSERT_TRUE(waitUntil([&] { return sentTypes(*s).contains("session.finish"); }));
            s->pushToClient(serverEvent(kFinished));
            if (end == ServerEnd::closesRightAfterFinal)
                s->dropConnection();
        }
        EXPECT_EQ(finish(stop).take(), "Hello world.How are you");

        const auto sent = s->sentMessages();
        if (end != ServerEnd::finishedAndClosedBeforeStop) {
            // The handshake's session.update comes first, then the two appends, and stop sends
            // commit before session.finish.
            EXPECT_EQ(eventTypes(sent), (QStringList{"session.update", "input_audio_buffer.append", "input_audio_buffer.append",
                                                     "input_audio_buffer.commit", "session.finish"}));
        }
        // The first append carries the 4,096-byte packet Base64-encoded; decoding it must give the
        // packet back unchanged.
        EXPECT_EQ(QByteArray::fromBase64(eventObject(sent.at(1)).value("audio").toString().toLatin1()), packet);
        EXPECT_EQ(eventObject(sent.at(2)).value("audio").toString(), QString(""));
        // Only when the server leaves the socket open does the client close it itself, with the
        // normal code 1000.
        if (end == ServerEnd::staysOpen)
            EXPECT_EQ(s->closeCalls(), std::vector<int>{1000});

        // The stream published nothing and has ended.
        auto drained = start([stream](CancellationToken token) mutable -> QCoro::Task<int> {
            int count = 0;
            while (co_await stream.next(token))
                ++count;
            co_return count;
        });
        EXPECT_EQ(finish(drained).take(), 0);
        EXPECT_EQ(partialCalls, 0);

        // A stop on the now idle client hands back nothing of the utterance before.
        EXPECT_EQ(finish(startStop()).take(), "");
    }
}

TEST_F(QwenASRTest, EveryTimeoutClosesWith1001AndFailsWithItsMessage)
{
    // begin drives one client until exactly one timer is armed, wait is how far the clock must
    // then advance, and message is the expected failure.
    struct Case {
        const char *name;
        std::function<TaskHandle<void>(QwenASRHarness &)> begin; // returns once the timer runs
        std::chrono::milliseconds wait;
        std::string message;
    };
    const Case cases[] = {
        {"no session.created",
         [&](QwenASRHarness &t) {
             auto task = asVoid(t.startConnect());
             // No server event is pushed after the socket opens, so session.created never arrives
             // and only its timer runs.
             t.socket(0);
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen ASR session.created timed out (10s)"},
        {"session update not sent",
         [&](QwenASRHarness &t) {
             auto task = asVoid(t.startConnect());
             auto s = t.socket(0);
             // Holding sends leaves session.update pending after session.created, so its send
             // timer is the one that fires.
             s->holdSends(true);
             s->pushToClient(serverEvent(kCreated));
             EXPECT_TRUE(waitUntil([&] { return s->pendingSendCount() == 1; }));
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen ASR session update timed out (10s)"},
        {"no session.updated",
         [&](QwenASRHarness &t) {
             auto task = asVoid(t.startConnect());
             auto s = t.socket(0);
             s->pushToClient(serverEvent(kCreated));
             // An unrelated server event does not count as session.updated, so the client keeps
             // waiting.
             s->pushToClient(serverEvent(R"({"type":"input_audio_buffer.speech_started"})"));
             // Waiting until session.update has actually been sent means the only timer still
             // running is the one for session.updated.
             EXPECT_TRUE(waitUntil([&] { return s->sentMessages().size() == 1; }));
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen ASR session.updated timed out (10s)"},
        {"audio append not sent",
         [&](QwenASRHarness &t) {
             t.connectStreaming();
             t.socket(0)->holdSends(true);
             auto task = t.startSend(QByteArray(4096, 'a'));
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen ASR audio send timed out (10s)"},
        {"commit not sent",
         [&](QwenASRHarness &t) {
             t.connectStreaming();
             t.socket(0)->holdSends(true);
             // stop's first send is the commit, which the held socket never completes.
             auto task = asVoid(t.startStop());
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen ASR event send timed out (10s)"},
        {"no session.finished",
         [&](QwenASRHarness &t) {
             t.connectStreaming();
             auto task = asVoid(t.startStop());
             EXPECT_TRUE(waitUntil([&] { return sentTypes(*t.socket(0)).contains("session.finish"); }));
             t.waitForTimers(1);
             return task;
         },
         8s, "Qwen ASR finalization timed out (8s)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per case gives a new clock and makes socket(0) this case's socket.
        QwenASRHarness t;
        auto task = c.begin(t);
        // expectTimeout advances the clock by c.wait and checks the message and the socket's
        // close, which by this test's name is 1001.
        expectTimeout(t.clock, task, c.wait, c.message, *t.socket(0));
    }
}

TEST_F(QwenASRTest, AnAudioTimeoutLeavesTheLostSocketAsTheConnectionsError)
{
    connectStreaming();
    socket(0)->holdSends(true);
    auto send = startSend(QByteArray(10, 'a'));
    waitForTimers(1);
    // Advancing the 10 seconds fires the timer of the held audio send.
    clock.advance(10s);
    EXPECT_EQ(describe(finish(send)), "Qwen ASR audio send timed out (10s)");
    // After the timeout the client keeps the lost connection as its error, so later sends fail
    // until a stop reports it.
    EXPECT_EQ(describe(finish(startSend(QByteArray(10, 'a')))), "Qwen ASR WebSocket disconnected");
    // stop reports that same error and returns the client to idle, so the send after it succeeds
    // as a drop.
    EXPECT_EQ(describe(finish(startStop())), "Qwen ASR WebSocket disconnected");
    EXPECT_EQ(describe(finish(startSend(QByteArray(10, 'a')))), "ok") << "idle after stop: dropped";
}

TEST_F(QwenASRTest, HandshakeFailuresDisconnectAndReportTheServersAnswer)
{
    struct Case {
        std::vector<WebSocketMessage> events;
        std::string message;
    };
    // The cases cover an error before session.created (with a message or without one), the wrong
    // first event, an error answering session.update, and frames that are not JSON, not UTF-8, or
    // a JSON array instead of an object.
    const Case cases[] = {
        {{serverEvent(R"({"type":"error","error":{"message":"Invalid API key"}})")}, "Qwen ASR error: Invalid API key"},
        {{serverEvent(R"({"type":"error"})")}, "Qwen ASR error: Unknown error"},
        {{serverEvent(R"({"type":"session.updated"})")}, "Expected session.created, got: session.updated"},
        {{serverEvent(kCreated), serverEvent(R"({"type":"error","error":{"message":"bad format"}})")},
         "Qwen ASR session update error: bad format"},
        {{serverEvent("not json")}, "Invalid JSON in WebSocket message"},
        {{serverEvent(kCreated), WebSocketMessage::makeBinary("{\"type\":\"\xc3\"}")}, "Non-UTF8 WebSocket message"},
        {{serverEvent(R"(["session.created"])")}, "Invalid JSON in WebSocket message"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Each case opens a new socket on the same client, so its index is taken before
        // connecting.
        const int index = int(sockets->sockets().size());
        auto task = startConnect();
        auto s = socket(index);
        for (const auto &event : c.events)
            s->pushToClient(event);
        EXPECT_EQ(describe(finish(task)), c.message);
        // A handshake the server refused closes with the normal code 1000, not the 1001 used for
        // timeouts.
        EXPECT_EQ(s->closeCalls(), std::vector<int>{1000});
        // Idle again: audio is dropped, not refused.
        EXPECT_EQ(describe(finish(startSend(QByteArray(4, 'a')))), "ok");
    }
}

TEST_F(QwenASRTest, StreamFailuresAreKeptUntilStopWhichDisconnectsAndReportsThem)
{
    // 4 << 20 is 4,194,304 characters, which checks that a frame of several megabytes is still
    // parsed instead of being rejected.
    const std::string big(4 << 20, 'x');
    const QByteArray oversized = QByteArray(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":")")
        + QByteArray::fromStdString(big) + R"("})";
    struct Case {
        const char *name;
        WebSocketMessage frame;
        std::string failure; // of sendAudio and stop; empty when the frame is ignored
        QString text;     // stop's text when ignored
    };
    const Case cases[] = {
        {"server error", serverEvent(R"({"type":"error","error":{"message":"quota exceeded"}})"), "Qwen ASR error: quota exceeded", {}},
        {"server error without message", serverEvent(R"({"type":"error","error":{"code":1}})"), "Qwen ASR error: Unknown", {}},
        {"not JSON", serverEvent("<html>"), "Invalid JSON in WebSocket message", {}},
        {"truncated JSON", serverEvent(R"({"type":"conversation.item.input_au)"), "Invalid JSON in WebSocket message", {}},
        {"invalid UTF-8", WebSocketMessage::makeBinary("\xff\xff"), "Non-UTF8 WebSocket message", {}},
        {"wrong shape", serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":["x"]})"), {}, "kept"},
        {"binary JSON", WebSocketMessage::makeBinary(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":" too"})"), {}, "kept too"},
        {"oversized", WebSocketMessage::makeBinary(oversized), {}, "kept" + QString::fromStdString(big)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int index = int(sockets->sockets().size());
        connectStreaming();
        auto s = socket(index);
        // "kept" is completed before the frame under test, so an ignored frame leaves stop's text
        // as "kept" plus whatever that frame adds.
        s->pushToClient(serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"kept"})"));
        s->pushToClient(c.frame);
        // Draining makes sure the frame has been handled before sendAudio looks at the
        // connection's state.
        drain();
        if (!c.failure.empty()) {
            // A stored failure is reported by the next send and again by stop, and the stop after
            // that finds no leftover text.
            EXPECT_EQ(describe(finish(startSend(QByteArray(4, 'a')))), c.failure);
            EXPECT_EQ(describe(finish(startStop())), c.failure);
            EXPECT_EQ(s->closeCalls(), std::vector<int>{1000});
            EXPECT_EQ(finish(startStop()).take(), "") << "no stale text after the failure";
        } else {
            auto stop = startStop();
            ASSERT_TRUE(waitUntil([&] { return sentTypes(*s).contains("session.finish"); }));
            s->pushToClient(serverEvent(kFinished));
            // A transcript that is not a string is skipped. Binary frames holding JSON are read
            // like text, so " too" gives "kept too", and the oversized transcript is appended in
            // full.
            EXPECT_EQ(finish(stop).take(), c.text);
        }
    }
}

TEST_F(QwenASRTest, ConnectWhileStreamingClosesTheOldSocketNormally)
{
    // A second connect while streaming replaces the session: the first socket is closed with 1000
    // and the second stays open.
    connectStreaming();
    connectStreaming();
    EXPECT_EQ(socket(0)->closeCalls(), std::vector<int>{1000});
    EXPECT_TRUE(socket(1)->closeCalls().empty());
    // The grant from the first connect is still used for the second, so only one fetch is made.
    EXPECT_EQ(fetches, 1) << "the grant is reused";

    auto stop = startStop();
    ASSERT_TRUE(waitUntil([&] { return sentTypes(*socket(1)).contains("session.finish"); }));
    // Only text from the second socket ends up in stop's result.
    socket(1)->pushToClient(serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"second"})"));
    socket(1)->pushToClient(serverEvent(kFinished));
    EXPECT_EQ(finish(stop).take(), "second");
}

TEST_F(QwenASRTest, TwoConnectsStartedTogetherMakeOneGrantRequest)
{
    // The gate holds the grant fetch, so both connects start before any grant exists.
    fetchGate.emplace();
    auto first = startConnect();
    auto second = startConnect();
    ASSERT_TRUE(waitUntil([&] { return fetches == 1; }));
    // Settling lets the second connect reach the pending fetch before the gate is released.
    settle();
    fetchGate->resume();
    // The earlier connect is cancelled by the later one, and only one socket is opened, for the
    // second.
    EXPECT_EQ(describe(finish(first)), "cancelled");
    acceptSession(*socket(0));
    EXPECT_EQ(describe(finish(second)), "ok");
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(sockets->sockets().size(), 1u);
}

TEST_F(QwenASRTest, ARefusedGrantOpensNoSocketAndAudioIsNotYetAccepted)
{
    // The grant names another provider, so connect refuses it before opening a socket.
    grant.provider = QStringLiteral("doubao");
    EXPECT_EQ(describe(finish(startConnect())), "Unexpected realtime provider");
    EXPECT_TRUE(sockets->sockets().empty());
    // Before any connect, audio is refused with an error, unlike an idle client after a stop,
    // which drops it.
    EXPECT_EQ(describe(finish(startSend(QByteArray(4, 'a')))), "Qwen ASR is not ready for audio");
}
