// Both JSON-event clients against the scripted local wss recogniser: real TLS, real frames.
#include "JsonEventSupport.h"

#include "fakes/FakeRecognizerServer.h"
#include "platform/linux/QtWebSocket.h"
#include "providers/QwenASR.h"
#include "providers/QwenOmni.h"
#include "support/EventLoop.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Each test gets its own local TLS recogniser and a socket factory configured with the server's
// client SSL settings.
struct QwenOverWssTest : ::testing::Test {
    FakeRecognizerServer server;
    std::shared_ptr<QtWebSocketFactory> sockets = std::make_shared<QtWebSocketFactory>(server.clientSslConfiguration());

    // Builds a fetch that returns the same grant each time: the server's URL at the given path
    // with a token query, expiring an hour from now.
    RealtimeSessionFetch grantFor(const QString &path)
    {
        const RealtimeSessionResponse grant{server.url(path + QStringLiteral("?token=tok&t=1")),
                                            QDateTime::currentSecsSinceEpoch() + 3600, QStringLiteral("qwen"), std::nullopt};
        return [grant](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> {
            co_return RealtimeSessionResponse(grant);
        };
    }
    // Answers each client event type with the given server events.
    void script(std::map<QString, std::vector<const char *>> answers)
    {
        // The server announces the session as soon as a client connects, so connect can go on to
        // send session.update.
        server.onConnection([](FakeRecognizerPeer &peer) { peer.sendText(R"({"type":"session.created"})"); });
        server.onMessage([answers](FakeRecognizerPeer &peer, const WebSocketMessage &message) {
            // Matches on the client event's type; types missing from the map, such as the audio
            // appends, get no answer.
            const auto it = answers.find(eventObject(message).value("type").toString());
            if (it == answers.end())
                return;
            for (const char *event : it->second)
                peer.sendText(QString::fromUtf8(event));
        });
    }
};

} // namespace

TEST_F(QwenOverWssTest, TheRecogniserReturnsTheFinalTranscriptAndClosesNormally)
{
    // The recogniser answers session.finish with the final transcript followed by
    // session.finished.
    script({{"session.update", {R"({"type":"session.updated"})"}},
            {"session.finish",
             {R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"Over TLS."})",
              R"({"type":"session.finished"})"}}});
    auto client = QwenASR::create(sockets, grantFor("/ws/asr/qwen"));
    auto connect = start([client](CancellationToken token) { return client->connect({}, token); });
    ASSERT_EQ(describe(finish(connect)), "ok");
    // Three 4096-byte chunks, each sent as its own append, as the received list below shows.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(describe(finish(start([client](CancellationToken token) { return client->sendAudio(QByteArray(4096, 'p'), token); }))), "ok");
    auto stop = start([client](CancellationToken token) { return client->stop(token); });
    EXPECT_EQ(finish(stop).take(), "Over TLS.");

    ASSERT_EQ(server.peerCount(), 1);
    auto &peer = server.peer(0);
    // The ASR client sends the OpenAI-Beta header; the omni test below checks that the omni client
    // sends none.
    EXPECT_EQ(peer.header("OpenAI-Beta"), "realtime=v1");
    EXPECT_EQ(peer.requestUrl.path(), "/ws/asr/qwen");
    // Waits for the close to reach the server before reading what it received and which close code
    // it got.
    ASSERT_TRUE(waitUntil([&] { return peer.disconnected; }));
    EXPECT_EQ(eventTypes(peer.received), (QStringList{"session.update", "input_audio_buffer.append", "input_audio_buffer.append",
                                                      "input_audio_buffer.append", "input_audio_buffer.commit", "session.finish"}));
    EXPECT_EQ(peer.closeCode, 1000);
}

TEST_F(QwenOverWssTest, TheOmniModelReturnsTheFinishedText)
{
    // The commit is answered with the confirmation and a transcript, and response.create with a
    // whole response whose delta "Hel" is superseded by text.done.
    script({{"session.update", {R"({"type":"session.updated"})"}},
            {"input_audio_buffer.commit",
             {R"({"type":"input_audio_buffer.committed"})",
              R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"hallo"})"}},
            {"response.create",
             {R"({"type":"response.created"})", R"({"type":"response.text.delta","delta":"Hel"})",
              R"({"type":"response.text.done","text":"Hello."})", R"({"type":"response.done","response":{"status":"completed"}})"}}});
    auto client = QwenOmni::create(sockets, grantFor("/ws/omni"));
    ASSERT_EQ(describe(finish(start([client](CancellationToken token) { return client->connect("Polish.", token); }))), "ok");
    ASSERT_EQ(describe(finish(start([client](CancellationToken token) { return client->feedAudio(QByteArray(4096, 'p'), token); }))), "ok");
    auto turn = start([client](CancellationToken token) { return client->finishTurn(std::nullopt, token); });
    // The result is text.done's text, not the deltas.
    EXPECT_EQ(finish(turn).take(), "Hello.");

    ASSERT_EQ(server.peerCount(), 1);
    auto &peer = server.peer(0);
    EXPECT_TRUE(peer.header("OpenAI-Beta").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return peer.disconnected; }));
    // The omni client also ends its turn with a normal close over real TLS.
    EXPECT_EQ(peer.closeCode, 1000);
}
