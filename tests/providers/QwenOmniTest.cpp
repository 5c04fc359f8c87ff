/*
 * Drives the omni client through whole turns on in-memory sockets with a manual clock. Each turn
 * connects, streams audio and finishes the turn. Scripted server events are then pushed, and the
 * tests check the returned text, the events the client sent and how the socket was closed. The
 * harness chains the steps in the order the client needs: the session is accepted before audio,
 * the commit is confirmed before a transcript, and response.create is only awaited after that.
 * Timeouts are exercised by advancing the virtual clock once the expected number of timers is
 * pending. Failures are checked to leave the client reset. The last test checks the
 * language-override gate on its own.
 */
#include "RealtimeClientHarness.h"

#include "providers/OmniLanguageOverride.h"
#include "providers/QwenOmni.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

// Server events reused across tests: the commit confirmation, a non-blank transcript and a
// completed response that carries no text of its own.
const char *const kCommitted = R"({"type":"input_audio_buffer.committed"})";
const char *const kTranscript = R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"hallo welt"})";
const char *const kDone = R"({"type":"response.done","response":{"status":"completed"}})";

// A complete, enabled language option that yields an override; the gate test clears one field at a
// time to see which ones turn the override off.
OutputLanguageOption english()
{
    OutputLanguageOption option;
    option.id = QStringLiteral("en");
    option.kind = OutputLanguageKind::language;
    option.enabled = true;
    option.targetLanguage = QStringLiteral("English");
    option.requirements = QStringLiteral("Natural modern English.");
    // Both engine flags are on; clearing dira alone is enough to stop the override in the gate
    // test.
    option.supportedEngines = {true, true};
    return option;
}

// One omni client on in-memory sockets, with virtual time and a fixed grant.
struct QwenOmniHarness : RealtimeClientHarness<QwenOmni> {
    // The grant names the /ws/omni path; a later test shows that a grant for another path is
    // refused before any socket opens.
    QwenOmniHarness()
        : RealtimeClientHarness(QStringLiteral("wss://127.0.0.1:9/ws/omni?token=tok&t=1"))
    {
    }

    // The socket of the most recent connect; after a reconnect, earlier sockets are only reachable
    // through socket(index).
    std::shared_ptr<InMemoryWebSocket> current() { return sockets->last(); }

    TaskHandle<void> startConnect(QString instructions = QStringLiteral("Polish the dictation."))
    {
        return start([c = client, instructions](CancellationToken token) { return c->connect(instructions, token); });
    }
    void connectStreaming()
    {
        // The index of the socket this connect will open, taken before starting so that on a
        // reconnect the new socket is accepted rather than socket 0.
        const int index = int(sockets->sockets().size());
        auto task = startConnect();
        // connect completes only after both session.created and session.updated have arrived.
        acceptSession(*socket(index));
        ASSERT_EQ(describe(finish(task)), "ok");
    }
    TaskHandle<void> startFeed(QByteArray packet)
    {
        return start([c = client, packet](CancellationToken token) { return c->feedAudio(packet, token); });
    }
    void feed(int bytes)
    {
        // feed(4096) is over the 3,200-byte commit threshold and feed(3199) is one byte under it,
        // so the length is what the tests choose.
        ASSERT_EQ(describe(finish(startFeed(QByteArray(bytes, '\x01')))), "ok");
    }
    TaskHandle<QString> startFinish(std::optional<OutputLanguageOption> option = std::nullopt)
    {
        return start([c = client, option](CancellationToken token) { return c->finishTurn(option, token); });
    }
    void waitForSent(const QString &type, int count = 1)
    {
        // Counts by type, so a second response.create (count 2) can be awaited after the first;
        // the type is printed on failure.
        ASSERT_TRUE(waitUntil([&] { return sentTypes(*current()).count(type) >= count; })) << type.toStdString();
    }
    void push(const char *json) { current()->pushToClient(serverEvent(json)); }
    // Streams enough audio, finishes the turn and answers the commit with a transcript.
    TaskHandle<QString> beginTurn(std::optional<OutputLanguageOption> option = std::nullopt,
                                  const char *transcript = kTranscript)
    {
        connectStreaming();
        feed(4096);
        auto turn = startFinish(option);
        // finishTurn sends the commit and then waits for input_audio_buffer.committed, so the
        // confirmation is only pushed once the commit is seen.
        waitForSent(QStringLiteral("input_audio_buffer.commit"));
        push(kCommitted);
        // A null transcript leaves the client waiting on its transcript timer, which the
        // two-second test then advances.
        if (transcript)
            push(transcript);
        // Lets the client handle the pushed events before the caller inspects what was sent.
        drain();
        return turn;
    }
};

// Each test gets a fresh client and socket factory; cases looped inside one test share them and
// rely on each turn ending in a reset.
struct QwenOmniTest : ::testing::Test, QwenOmniHarness {};

} // namespace

TEST_F(QwenOmniTest, ATurnCommitsRequestsTheResponseAndReturnsTheAssembledText)
{
    struct Case {
        const char *name;
        std::vector<const char *> answer; // after "response.create"
        bool closeAfterAnswer;
        QString text;
    };
    // text.done replaces the accumulated deltas ("Hello wrld") and response.done's own output;
    // without text.done, an empty text part in response.done is passed over for a transcript part;
    // text.done's text is returned untrimmed.
    const Case cases[] = {
        {"deltas then text.done: text.done wins",
         {R"({"type":"response.created"})", R"({"type":"response.text.delta","delta":"Hello "})",
          R"({"type":"response.text.delta","delta":"wrld"})", R"({"type":"response.text.done","text":"Hello world."})",
          R"({"type":"response.done","response":{"status":"completed","output":[{"content":[{"text":"ignored"}]}]}})"},
         false, "Hello world."},
        {"response.done with only a transcript",
         {R"({"type":"response.done","response":{"status":"completed","output":[{"content":[{"text":""}]},{"content":[{"transcript":"From the transcript."}]}]}})"},
         false, "From the transcript."},
        {"the answer is complete when the server closes right after it",
         {R"({"type":"response.text.done","text":" Kept as is \n"})", kDone}, true, " Kept as is \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto turn = beginTurn();
        waitForSent(QStringLiteral("response.create"));
        for (const char *event : c.answer)
            push(event);
        if (c.closeAfterAnswer)
            current()->dropConnection();
        EXPECT_EQ(finish(turn).take(), c.text);

        const auto s = current();
        // The omni client sends no extra handshake headers, unlike the ASR client's OpenAI-Beta
        // header in the TLS tests.
        EXPECT_TRUE(s->request().headers.isEmpty());
        EXPECT_EQ(s->request().url.path(), "/ws/omni");
        EXPECT_EQ(s->request().executor, client->executor()) << "the socket lives on the client's thread";
        const auto sent = s->sentMessages();
        // One append carries all 4096 bytes; nothing follows response.create.
        EXPECT_EQ(eventTypes(sent), (QStringList{"session.update", "input_audio_buffer.append",
                                                 "input_audio_buffer.commit", "response.create"}));
        EXPECT_EQ(eventObject(sent.at(0)).value("session").toObject().value("instructions"), "Polish the dictation.");
        // With no option, response.create carries only event_id and type and no response object.
        EXPECT_EQ(eventObject(sent.at(3)).keys(), (QStringList{"event_id", "type"})) << "no override";
        if (!c.closeAfterAnswer)
            EXPECT_EQ(s->closeCalls(), std::vector<int>{1000});
        // The turn ended with a reset: a second finish returns nothing stale.
        EXPECT_EQ(finish(startFinish()).take(), "");
    }
}

TEST_F(QwenOmniTest, ShortOrSilentTurnsEndEmptyWithoutAskingTheModel)
{
    // Under 3,200 bytes: nothing is committed.
    connectStreaming();
    feed(3199);
    EXPECT_EQ(finish(startFinish()).take(), "");
    // The audio was still appended; only the commit and the response are skipped, and the socket
    // is still closed normally.
    EXPECT_EQ(sentTypes(*current()), (QStringList{"session.update", "input_audio_buffer.append"}));
    EXPECT_EQ(current()->closeCalls(), std::vector<int>{1000});

    // A blank transcript: committed, but no response is requested.
    auto turn = beginTurn(english(), R"({"type":"conversation.item.input_audio_transcription.completed","transcript":" \n "})");
    // A transcript of only spaces and a newline counts as blank, even though an enabled English
    // override was passed, so the turn returns empty.
    EXPECT_EQ(finish(turn).take(), "");
    EXPECT_FALSE(sentTypes(*current()).contains("response.create"));
}

TEST_F(QwenOmniTest, AMissingTranscriptStillAsksTheModelAfterTwoSeconds)
{
    // A null transcript means the commit is confirmed but no transcript event ever arrives.
    auto turn = beginTurn(std::nullopt, nullptr);
    // The one pending timer is the transcript wait.
    waitForTimers(1);
    // At 1999 ms the wait has not fired, so no request may have gone out yet.
    clock.advance(1999ms);
    settle();
    EXPECT_FALSE(sentTypes(*current()).contains("response.create"));
    // Reaching 2000 ms fires the wait, and the client asks the model without a transcript.
    clock.advance(1ms);
    waitForSent(QStringLiteral("response.create"));
    push(R"({"type":"response.text.done","text":"Late but fine."})");
    push(kDone);
    EXPECT_EQ(finish(turn).take(), "Late but fine.");
}

TEST_F(QwenOmniTest, FailuresOfTheTurnReachTheCallerAfterAReset)
{
    struct Case {
        const char *name;
        std::vector<const char *> answer; // after "response.create"
        std::string error;
    };
    // Each status other than completed has its own message. failed uses
    // status_details.error.message, cancelled uses status_details.reason, and incomplete without
    // details gets fixed text. An error event without a message falls back to Unknown, and
    // unparsable text fails as invalid JSON.
    const Case cases[] = {
        {"failed", {R"({"type":"response.done","response":{"status":"failed","status_details":{"error":{"message":"overloaded"}}}})"},
         "Qwen Omni response failed: overloaded"},
        {"incomplete", {R"({"type":"response.done","response":{"status":"incomplete"}})"},
         "Qwen Omni response incomplete: server did not complete the response"},
        {"cancelled", {R"({"type":"response.done","response":{"status":"cancelled","status_details":{"reason":"turn_detected"}}})"},
         "Qwen Omni response cancelled: turn_detected"},
        {"server error", {R"({"type":"error","error":{"message":"rate limited"}})"}, "Qwen Omni error: rate limited"},
        {"server error without message", {R"({"type":"error"})"}, "Qwen Omni error: Unknown"},
        {"not JSON", {"{oops"}, "Invalid JSON in WebSocket message"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto turn = beginTurn();
        waitForSent(QStringLiteral("response.create"));
        for (const char *event : c.answer)
            push(event);
        EXPECT_EQ(describe(finish(turn)), c.error);
        // A failed turn still closes with 1000 before the error reaches the caller.
        EXPECT_EQ(current()->closeCalls(), std::vector<int>{1000});
    }

    // An error while the commit is awaited.
    connectStreaming();
    feed(4096);
    auto turn = startFinish();
    waitForSent(QStringLiteral("input_audio_buffer.commit"));
    // An error that comes before input_audio_buffer.committed is reported with the commit prefix
    // rather than the general error one.
    push(R"({"type":"error","error":{"message":"buffer too small"}})");
    EXPECT_EQ(describe(finish(turn)), "Qwen Omni commit error: buffer too small");
}

TEST_F(QwenOmniTest, StreamFailuresRefuseAudioAndFailTheTurn)
{
    struct Case {
        const char *name;
        std::function<void(InMemoryWebSocket &)> breakIt;
        std::string error;
    };
    // Each break happens while the client sits between feeds; the client keeps the error and
    // returns it from later feeds and from the next finishTurn.
    const Case cases[] = {
        {"server error while streaming",
         [](InMemoryWebSocket &s) { s.pushToClient(serverEvent(R"({"type":"error","error":{"message":"bad audio"}})")); },
         "Qwen Omni error: bad audio"},
        {"invalid UTF-8", [](InMemoryWebSocket &s) { s.pushToClient(WebSocketMessage::makeBinary("{\"a\":\"\xed\xa0\x80\"}")); },
         "Non-UTF8 WebSocket message"},
        {"JSON of the wrong shape", [](InMemoryWebSocket &s) { s.pushToClient(serverEvent("[1,2]")); },
         "Invalid JSON in WebSocket message"},
        {"socket lost", [](InMemoryWebSocket &s) { s.dropConnection(); }, "WebSocket disconnected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        connectStreaming();
        c.breakIt(*current());
        // Retries the feed until the client has handled the break, since the pushed event is
        // processed asynchronously.
        ASSERT_TRUE(waitUntil([&] { return describe(finish(startFeed(QByteArray(4, 'a')))) == c.error; }));
        EXPECT_EQ(describe(finish(startFinish())), c.error);
        // The failing finish also reset the client, so a further finish returns empty instead of
        // the error again.
        EXPECT_EQ(finish(startFinish()).take(), "") << "reset: nothing stale";
    }
}

TEST_F(QwenOmniTest, ARejectedOverrideIsRetriedOncePlainBeforeAnyProgress)
{
    struct Case {
        const char *name;
        std::optional<OutputLanguageOption> option;
        std::vector<const char *> firstAnswer;
        int expectedRequests;
        std::string outcome; // "ok" means the retry's answer came back
    };
    const char *rejected = R"({"type":"error","error":{"message":"instructions rejected"}})";
    auto disabled = english();
    disabled.enabled = false;
    // The plain retry happens only when an override was actually sent and no response.created had
    // arrived first; a disabled option sends no override, so its error is final.
    const Case cases[] = {
        {"override rejected before progress", english(), {rejected}, 2, "ok"},
        {"override rejected after progress", english(), {R"({"type":"response.created"})", rejected}, 1,
         "Qwen Omni error: instructions rejected"},
        {"no override: no retry", disabled, {rejected}, 1, "Qwen Omni error: instructions rejected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto turn = beginTurn(c.option);
        waitForSent(QStringLiteral("response.create"));
        for (const char *event : c.firstAnswer)
            push(event);
        // Only the retried case gets an answer; the other cases fail on the first error.
        if (c.expectedRequests == 2) {
            waitForSent(QStringLiteral("response.create"), 2);
            push(R"({"type":"response.text.done","text":"Hello world."})");
            push(kDone);
            EXPECT_EQ(finish(turn).take(), "Hello world.");
        } else {
            EXPECT_EQ(describe(finish(turn)), c.outcome);
        }
        const auto sent = current()->sentMessages();
        QList<QJsonObject> requests;
        for (const auto &message : sent) {
            if (eventObject(message).value("type") == "response.create")
                requests << eventObject(message);
        }
        ASSERT_EQ(requests.size(), c.expectedRequests);
        // An enabled option adds a response object with text-only modalities and the instruction
        // built from the target language and requirements.
        if (c.option && c.option->enabled) {
            const auto response = requests[0].value("response").toObject();
            EXPECT_EQ(response.value("modalities").toArray(), QJsonArray{"text"});
            EXPECT_EQ(response.value("instructions").toString(),
                      languageOverrideInstruction(QStringLiteral("English"), QStringLiteral("Natural modern English.")));
        } else {
            // Without an override the first request is plain, just like a retry.
            EXPECT_FALSE(requests[0].contains("response"));
        }
        if (requests.size() == 2)
            EXPECT_FALSE(requests[1].contains("response")) << "the retry is plain";
    }

    // A second error after the retry fails the turn.
    auto turn = beginTurn(english());
    waitForSent(QStringLiteral("response.create"));
    push(rejected);
    waitForSent(QStringLiteral("response.create"), 2);
    // The plain retry gets one chance; a second error fails the turn with that error's own
    // message.
    push(R"({"type":"error","error":{"message":"still rejected"}})");
    EXPECT_EQ(describe(finish(turn)), "Qwen Omni error: still rejected");
}

TEST_F(QwenOmniTest, EveryTimeoutHasItsMessageAndCloseCode)
{
    struct Case {
        const char *name;
        std::function<TaskHandle<void>(QwenOmniHarness &)> begin;
        std::chrono::milliseconds wait;
        std::string message;
    };
    // Each case stops the client at a different wait and returns once that wait's timer is the one
    // pending; the wait is how far the clock must run before the named message appears.
    const Case cases[] = {
        {"no session.created",
         [](QwenOmniHarness &t) {
             auto task = t.startConnect();
             // Waits for the socket to exist but never pushes session.created.
             t.socket(0);
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen Omni session.created timed out (10s)"},
        {"session update not sent",
         [](QwenOmniHarness &t) {
             auto task = t.startConnect();
             auto s = t.socket(0);
             // Holds the client's outgoing frames so that session.update stays pending and its
             // send timer runs out.
             s->holdSends(true);
             s->pushToClient(serverEvent(kCreated));
             EXPECT_TRUE(waitUntil([&] { return s->pendingSendCount() == 1; }));
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen Omni session update timed out (10s)"},
        {"no session.updated",
         [](QwenOmniHarness &t) {
             auto task = t.startConnect();
             auto s = t.socket(0);
             s->pushToClient(serverEvent(kCreated));
             // session.update has gone out, but session.updated is never pushed.
             EXPECT_TRUE(waitUntil([&] { return s->sentMessages().size() == 1; }));
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen Omni session.updated timed out (10s)"},
        {"audio not sent",
         [](QwenOmniHarness &t) {
             t.connectStreaming();
             // The session is up; holding sends makes the audio append hang.
             t.current()->holdSends(true);
             auto task = t.startFeed(QByteArray(4096, 'a'));
             t.waitForTimers(1);
             return task;
         },
         10s, "Qwen Omni audio send timed out (10s)"},
        {"commit not confirmed",
         [&](QwenOmniHarness &t) {
             t.connectStreaming();
             t.feed(4096);
             // asVoid drops the QString so that the case fits the table's TaskHandle<void>.
             auto task = asVoid(t.startFinish());
             t.waitForSent(QStringLiteral("input_audio_buffer.commit"));
             t.waitForTimers(1);
             return task;
         },
         5s, "Qwen Omni commit timed out (5s)"},
        {"response request not sent",
         [&](QwenOmniHarness &t) {
             t.connectStreaming();
             t.feed(4096);
             auto task = asVoid(t.startFinish());
             t.waitForSent(QStringLiteral("input_audio_buffer.commit"));
             // Sends are held before the transcript arrives, so response.create is queued but
             // never delivered.
             t.current()->holdSends(true);
             t.push(kCommitted);
             t.push(kTranscript);
             t.waitForSent(QStringLiteral("response.create"));
             t.waitForTimers(2); // the response wait and the send
             return task;
         },
         10s, "Qwen Omni response send timed out (10s)"},
        {"response not finished",
         [&](QwenOmniHarness &t) {
             auto task = asVoid(t.beginTurn());
             t.waitForSent(QStringLiteral("response.create"));
             // A delta starts the response, but no text.done or response.done follows.
             t.push(R"({"type":"response.text.delta","delta":"never finished"})");
             t.waitForTimers(1);
             return task;
         },
         30s, "Qwen Omni response timed out (30s)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own harness rather than using the fixture, so every case starts at
        // socket 0 with no leftover timers.
        QwenOmniHarness t;
        auto task = c.begin(t);
        expectTimeout(t.clock, task, c.wait, c.message, *t.current());
    }
}

TEST_F(QwenOmniTest, ConnectWhileStreamingStartsAFreshTurnOnANewSocket)
{
    connectStreaming();
    feed(4096);
    // Connecting again mid-turn closes the first socket normally and opens socket 1.
    connectStreaming();
    EXPECT_EQ(socket(0)->closeCalls(), std::vector<int>{1000});
    feed(1000); // the byte count starts again from zero
    // 1000 bytes on the new socket is under the threshold, so the 4096 bytes sent earlier did not
    // carry over.
    EXPECT_EQ(finish(startFinish()).take(), "");
    EXPECT_FALSE(sentTypes(*socket(1)).contains("input_audio_buffer.commit"));
}

TEST_F(QwenOmniTest, CancellingTheTurnClosesWith1001AtOnceAndResets)
{
    auto turn = beginTurn();
    waitForSent(QStringLiteral("response.create"));
    // The turn is cancelled while the response is awaited.
    turn.cancel();
    EXPECT_EQ(describe(finish(turn)), "cancelled");
    // 1001 is the WebSocket going-away code, used for cancellation in place of 1000.
    EXPECT_EQ(current()->closeCalls().front(), 1001);
    // The reset stops all of the turn's timers.
    EXPECT_TRUE(waitUntil([&] { return clock.pendingTimers() == 0; }));
    EXPECT_EQ(describe(finish(startFeed(QByteArray(4, 'a')))), "ok") << "idle after the reset";
}

TEST_F(QwenOmniTest, AResetDuringTheTranscriptWaitSendsNoResponseRequest)
{
    auto turn = beginTurn(std::nullopt, nullptr);
    waitForTimers(1); // the transcript wait
    // reset() runs from another task while the turn waits on its transcript timer, and the pending
    // turn ends as cancelled.
    finish(start([c = client](CancellationToken) { return c->reset(); }));
    EXPECT_EQ(describe(finish(turn)), "cancelled");
    EXPECT_FALSE(sentTypes(*current()).contains("response.create"));
    EXPECT_EQ(current()->closeCalls(), std::vector<int>{1000});
}

TEST_F(QwenOmniTest, AudioBeforeTheSessionIsReadyIsRefusedAndARefusedGrantStaysConnecting)
{
    auto connecting = startConnect();
    // The socket exists, but no session events are pushed, so the client is still connecting.
    socket(0);
    EXPECT_EQ(describe(finish(startFeed(QByteArray(4, 'a')))), "Qwen Omni is not ready for audio");
    finish(start([c = client](CancellationToken) { return c->reset(); }));
    EXPECT_EQ(describe(finish(connecting)), "cancelled") << "the reset abandoned it";

    // A grant for another path: no socket, and the client waits in connecting.
    grant.url = QStringLiteral("wss://127.0.0.1:9/ws/asr/qwen?token=tok&t=1");
    // A second client whose grant names a path other than /ws/omni.
    auto other = QwenOmni::create(
        sockets, [this](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> { co_return RealtimeSessionResponse(grant); },
        clock);
    auto refused = start([other](CancellationToken token) { return other->connect(QStringLiteral("x"), token); });
    EXPECT_EQ(describe(finish(refused)), "Invalid realtime session URL");
    // The URL is refused before any socket opens; the factory still holds only the first client's
    // socket.
    EXPECT_EQ(sockets->sockets().size(), 1u);
    auto early = start([other](CancellationToken token) { return other->feedAudio(QByteArray(4, 'a'), token); });
    // After the refusal the client stays in connecting, so audio is still refused as not ready.
    EXPECT_EQ(describe(finish(early)), "Qwen Omni is not ready for audio");
}

TEST(OmniLanguageOverrideGate, OnlyAnEnabledRireLanguageWithTargetAndRequirementsOverrides)
{
    struct Case {
        const char *name;
        std::function<void(OutputLanguageOption &)> change;
        bool overrides;
    };
    // Each case starts from the complete option and changes one field. An empty requirements
    // string still overrides, while a missing one does not.
    const Case cases[] = {
        {"complete option", [](OutputLanguageOption &) {}, true},
        {"empty requirements still count", [](OutputLanguageOption &o) { o.requirements = QString(); }, true},
        {"auto", [](OutputLanguageOption &o) { o.kind = OutputLanguageKind::auto_; }, false},
        {"disabled", [](OutputLanguageOption &o) { o.enabled = false; }, false},
        {"not for Rire Mode", [](OutputLanguageOption &o) { o.supportedEngines.dira = false; }, false},
        {"no target language", [](OutputLanguageOption &o) { o.targetLanguage.reset(); }, false},
        {"no requirements", [](OutputLanguageOption &o) { o.requirements.reset(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto option = english();
        c.change(option);
        EXPECT_EQ(languageOverrideInstruction(option).has_value(), c.overrides);
    }
    // Passing no option at all yields no instruction.
    EXPECT_EQ(languageOverrideInstruction(std::nullopt), std::nullopt);
}
