// The binary-protocol recogniser against a scripted wss server (grants from the fake
// backend), and against the in-memory socket where a test must hold a send or see every
// close call. Timeouts run in virtual time.
#include "JsonEventSupport.h"

#include "core/APIClient.h"
#include "fakes/DoubaoServerFrames.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeRecognizerServer.h"
#include "foundation/VelmoError.h"
#include "platform/InMemoryWebSocket.h"
#include "platform/linux/QtWebSocket.h"
#include "providers/DoubaoASR.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;
namespace Server = Velmo::Testing::DoubaoServer;

namespace {

// Texts published to the partial callback, which runs on the client's executor.
struct PartialLog {
    // Guards the list because the client appends from its own executor while the test reads from
    // the main thread.
    std::mutex mutex;
    QStringList texts;
    // The returned function keeps a raw pointer to this log, so the log must outlive every call
    // the client makes through it.
    PartialTextCallback callback()
    {
        return [this](const QString &text) {
            std::lock_guard lock(mutex);
            texts << text;
        };
    }
    // Returns a copy taken under the lock, so the test can compare it while the client may still
    // be appending.
    QStringList get()
    {
        std::lock_guard lock(mutex);
        return texts;
    }
};

// Turns a task's error into comparable text: a VelmoError gives its message, a cancellation a
// fixed marker, any other std::exception its what(), and a null pointer "<no error>".
std::string messageOf(const std::exception_ptr &error)
{
    if (!error)
        return "<no error>";
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &e) {
        return e.message().toStdString();
    } catch (const CancelledError &) {
        return "<cancelled>";
    } catch (const std::exception &e) {
        return e.what();
    }
}

// The client's operations as tasks on the main executor, as the session driver calls them.
struct ClientCalls {
    // Each lambda copies this shared pointer, so the client stays alive for as long as a task
    // started on it runs.
    std::shared_ptr<DoubaoASR> client;

    // Starts the task and returns at once without waiting, so a test can keep several operations
    // in flight, such as two connects, and finish them in its own order.
    TaskHandle<PartialTranscriptStream> connect(PartialTextCallback callback = {})
    {
        return start([c = client, callback](CancellationToken token) { return c->connect(callback, token); });
    }
    TaskHandle<void> sendAudio(QByteArray packet)
    {
        return start([c = client, packet](CancellationToken token) { return c->sendAudio(packet, token); });
    }
    TaskHandle<QString> stop()
    {
        return start([c = client](CancellationToken token) { return c->stop(token); });
    }
    // Unlike the other calls, this one waits until the disconnect is done, which the fixture
    // destructors rely on.
    void disconnect()
    {
        finish(start([c = client](CancellationToken) { return c->disconnect(); }));
    }
};

// Collects every text the stream yields, in order, until next gives an empty optional. The stream
// has to end for finish to return.
QStringList drain(PartialTranscriptStream stream)
{
    auto reader = start([stream](CancellationToken token) mutable -> QCoro::Task<QStringList> {
        QStringList texts;
        while (auto text = co_await stream.next(token))
            texts << *text;
        co_return texts;
    });
    return finish(reader).take();
}

// Each packet is filled with a single byte, so the frames the server records can be matched to the
// packet they carry.
QByteArray packet(char fill)
{
    return QByteArray(4096, fill);
}

// --- Against the wss fake --------------------------------------------------------------

struct DoubaoOverWss : ::testing::Test, ClientCalls {
    // Virtual time, shared with the API client and the recogniser: a timeout fires only when the
    // test advances this clock.
    ManualClock clock;
    FakeHttpServer backend;
    FakeAccessTokenProvider tokens;
    APIClient api{tokens, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    FakeRecognizerServer server;
    PartialLog partials;

    DoubaoOverWss()
    {
        // Every grant request is answered with a URL to the fake recogniser that expires 600 s
        // after the virtual now. The tests count these requests to see a grant reused.
        backend.route("POST", "/api/realtime/session", [this](const HttpRequest &) {
            const QJsonObject grant{{"url", server.url("/ws/asr/doubao?token=tok-1&t=1700000000")},
                                    {"expiresAt", clock.now().toSecsSinceEpoch() + 600},
                                    {"provider", "doubao"}};
            return HttpResponse::json(200, QJsonDocument(grant).toJson());
        });
        // Uses the real Qt socket with the fake server's certificate configuration, so the wss
        // path is exercised end to end.
        client = DoubaoASR::create(std::make_shared<QtWebSocketFactory>(server.clientSslConfiguration()), api, clock);
        acceptHandshakes();
    }
    // Settling after the disconnect lets the close run while the server and other members still
    // exist.
    ~DoubaoOverWss() override
    {
        disconnect();
        settle();
    }

    // The default script: accept every handshake, ignore the rest.
    void acceptHandshakes(std::function<void(FakeRecognizerPeer &, const QByteArray &)> onAudio = {})
    {
        // A frame of message type 0x1 is the handshake and is accepted. Every other frame, audio
        // and the final frame alike, goes to onAudio if one was given, and is ignored otherwise.
        server.onMessage([onAudio](FakeRecognizerPeer &peer, const WebSocketMessage &message) {
            if (Server::messageType(message.data) == 0x1)
                peer.sendBinary(Server::handshakeAccepted());
            else if (onAudio)
                onAudio(peer, message.data);
        });
    }
    PartialTranscriptStream connected()
    {
        return finish(connect(partials.callback())).take();
    }
    // Peers are numbered in connection order, so a test's second connection is index 1. The wait
    // first needs that peer to exist, then to be marked disconnected.
    bool peerGone(int index = 0)
    {
        return waitUntil([&] { return server.peerCount() > index && server.peer(index).disconnected; });
    }
    // The server has what the client sent; the client hears of its send on its own
    // executor. Once that has run, the only timer left is the wait for the reply: virtual
    // time may move without a send's short-lived timer firing instead.
    void waitForTheReplyTimer()
    {
        // Running the client's executor lets it handle its send's completion and drop that send's
        // timer, which leaves only the reply wait.
        letExecutorRun(client->executor(), 10);
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; }));
    }
    // Just before `wait` the task still runs; at `wait` it has failed with its message.
    template<class T>
    std::string failsAtItsBound(const TaskHandle<T> &task, std::chrono::milliseconds wait)
    {
        // With a bound of 10 s, the clock first moves 9999 ms and the task must still be running.
        // One more millisecond reaches the bound exactly, so the timeout can be neither early nor
        // late by more than 1 ms.
        clock.advance(wait - 1ms);
        settle();
        EXPECT_FALSE(task.isFinished()) << "not before its bound";
        clock.advance(1ms);
        return messageOf(finish(task).error());
    }
};

} // namespace

TEST_F(DoubaoOverWss, PublishesPartialsInOrderAndReturnsTheTrimmedFinalText)
{
    // Counts audio frames so that the first packet and the second get different replies.
    int audioFrames = 0;
    acceptHandshakes([&](FakeRecognizerPeer &peer, const QByteArray &frame) {
        // The final text comes padded with spaces and a newline. Both the stop and the last
        // partial must give it trimmed.
        if (Server::isFinalFrame(frame)) {
            peer.sendBinary(Server::result(QStringLiteral("  hello world\n"), true, true));
            return;
        }
        if (++audioFrames == 1) {
            // Only "he" from this burst may reach the partial log. The malformed messages after it
            // must be skipped without ending the stream.
            peer.sendBinary(Server::result("he"));
            // Bad input in between is ignored.
            peer.sendText(QStringLiteral("not a frame"));
            peer.sendBinary("\x11\x90");
            peer.sendBinary(Server::response(0x0, 0x11, "not gzip"));
            peer.sendBinary(Server::response(0x0, 0x10, "[\"not an object\"]"));
            peer.sendBinary(Server::response(0x0, 0x11, Server::bigEndian(99), 0xFFFFFFF0));
        } else {
            // The second packet's reply is a well-formed result built from raw JSON, which becomes
            // the second partial.
            peer.sendBinary(Server::response(0x0, 0x10, R"({"result":{"text":"hello wor"}})"));
        }
    });

    auto stream = connected();
    finish(sendAudio(packet('a'))).take();
    finish(sendAudio(packet('b'))).take();
    // Waiting for both partials before stopping makes the final result arrive after them, so the
    // order below is meaningful.
    ASSERT_TRUE(waitUntil([&] { return partials.get().size() == 2; }));
    EXPECT_EQ(finish(stop()).take(), "hello world");

    EXPECT_EQ(partials.get(), (QStringList{"he", "hello wor", "hello world"}));
    // The stream yields the same texts as the callback and ends after the final one.
    EXPECT_EQ(drain(stream), (QStringList{"he", "hello wor", "hello world"}));

    auto &peer = server.peer(0);
    EXPECT_EQ(peer.requestUrl.path(), "/ws/asr/doubao");
    EXPECT_EQ(QUrlQuery(peer.requestUrl).queryItemValue("token"), "tok-1");
    // The connect id must have the uppercase hexadecimal 8-4-4-4-12 form.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(peer.header("X-Api-Connect-Id")))
                    .hasMatch())
        << peer.header("X-Api-Connect-Id").constData();
    // Exactly four frames: the handshake, two audio frames and the final frame. None of the
    // malformed input led the client to send anything more.
    ASSERT_EQ(peer.received.size(), 4u);
    EXPECT_EQ(Server::messageType(peer.received[0].data), 0x1);
    // Past its 8-byte header, each audio frame is the packet gzip-compressed.
    EXPECT_EQ(gzipDecompress(peer.received[1].data.mid(8)), packet('a'));
    EXPECT_EQ(gzipDecompress(peer.received[2].data.mid(8)), packet('b'));
    EXPECT_TRUE(Server::isFinalFrame(peer.received[3].data));
    ASSERT_TRUE(peerGone());
    EXPECT_EQ(peer.closeCode, 1000) << peer.transportError.toStdString();

    // A single grant request, whose body names the purpose and the one protocol the client
    // supports.
    ASSERT_EQ(backend.requests().size(), 1u);
    const auto body = QJsonDocument::fromJson(backend.requests()[0].body).object();
    EXPECT_EQ(body.value("purpose").toString(), "classic_asr");
    EXPECT_EQ(body.value("supports").toArray(), QJsonArray{"doubao-binary-v1"});
}

// Covers two bounds in turn on one server: the handshake reply wait (10 s) and the wait for the
// last result (8 s). Each ends in a close with 1001.
TEST_F(DoubaoOverWss, TimeoutsCloseTheSocketWithGoingAway)
{
    // No handshake reply.
    server.onMessage([](FakeRecognizerPeer &, const WebSocketMessage &) {});
    auto connecting = connect();
    // The timer check is only meaningful once the server holds the handshake, that is, once the
    // send has completed.
    ASSERT_TRUE(waitUntil([&] { return server.peerCount() == 1 && server.peer(0).received.size() == 1; }));
    waitForTheReplyTimer();
    EXPECT_EQ(failsAtItsBound(connecting, 10s), "Doubao ASR handshake timed out (10s)");
    ASSERT_TRUE(peerGone(0));
    EXPECT_EQ(server.peer(0).closeCode, 1001) << server.peer(0).transportError.toStdString();

    // No last result after the final frame.
    acceptHandshakes();
    connected();
    auto stopping = stop();
    // The second peer's two frames are its handshake and the final frame, so the client is now
    // waiting for the last result.
    ASSERT_TRUE(waitUntil([&] { return server.peerCount() == 2 && server.peer(1).received.size() == 2; }));
    waitForTheReplyTimer();
    EXPECT_EQ(failsAtItsBound(stopping, 8s), "Doubao ASR finalization timed out (8s)");
    ASSERT_TRUE(peerGone(1));
    EXPECT_EQ(server.peer(1).closeCode, 1001) << server.peer(1).transportError.toStdString();
}

TEST_F(DoubaoOverWss, ServerErrorMidStreamFailsTheNextPacketAndTheStop)
{
    // Every frame after the handshake is answered with a server error.
    acceptHandshakes([](FakeRecognizerPeer &peer, const QByteArray &) { peer.sendBinary(Server::error("quota exceeded")); });
    auto stream = connected();
    finish(sendAudio(packet('a'))).take();
    // The error ends the stream before any partial is published.
    EXPECT_TRUE(drain(stream).isEmpty()); // the error ends the stream

    // The client keeps the error: the next send and the stop both fail with the same text, and the
    // socket still closes normally.
    EXPECT_EQ(messageOf(finish(sendAudio(packet('b'))).error()), "Doubao ASR error: quota exceeded");
    EXPECT_EQ(messageOf(finish(stop()).error()), "Doubao ASR error: quota exceeded");
    ASSERT_TRUE(peerGone());
    EXPECT_EQ(server.peer(0).closeCode, 1000) << server.peer(0).transportError.toStdString();
}

TEST_F(DoubaoOverWss, ConnectWhileStreamingClosesTheOldSocketNormallyAndReusesTheGrant)
{
    // A second connect closes the first socket with 1000. The grant, valid for 600 s, serves both
    // connections from one request.
    connected();
    auto second = connected();
    ASSERT_TRUE(peerGone(0));
    EXPECT_EQ(server.peer(0).closeCode, 1000) << server.peer(0).transportError.toStdString();
    ASSERT_EQ(server.peerCount(), 2);
    EXPECT_FALSE(server.peer(1).disconnected);
    EXPECT_EQ(backend.requests().size(), 1u);
}

TEST_F(DoubaoOverWss, TwoConnectsStartedTogetherMakeOneGrantRequest)
{
    // Both connects start before either finishes. The first is abandoned as a cancellation, and
    // only the second opens a socket and asks for a grant.
    auto first = connect();
    auto second = connect();
    EXPECT_TRUE(isCancellation(finish(first).error()));
    EXPECT_TRUE(finish(second).isSuccess());
    EXPECT_EQ(backend.requestsTo("/api/realtime/session").size(), 1u);
    EXPECT_EQ(server.peerCount(), 1);
}

// A last result right before the server closes the socket is a complete transcript.
TEST_F(DoubaoOverWss, LastResultFollowedByTheServersCloseIsAnAnswerNotAFailure)
{
    struct Case {
        const char *name;
        bool closeBeforeStop;
    };
    for (const Case c : {Case{"answer to the final frame, then close", false},
                         Case{"last result and close before stop", true}}) {
        SCOPED_TRACE(c.name);
        // Peers accumulate across the loop, so each case follows the peer that is opened next.
        const int index = server.peerCount();
        // Any frame after the handshake gets a final "done" followed by a normal close from the
        // server.
        acceptHandshakes([](FakeRecognizerPeer &peer, const QByteArray &) {
            peer.sendBinary(Server::result("done", true));
            peer.close(1000);
        });
        connected();
        // Here the server has answered and closed before the stop even starts, yet the stop must
        // still return the stored result.
        if (c.closeBeforeStop) {
            finish(sendAudio(packet('a'))).take();
            ASSERT_TRUE(peerGone(index));
            settle();
        }
        EXPECT_EQ(finish(stop()).take(), "done");
    }
}

// --- Against the in-memory socket ------------------------------------------------------

namespace {

// Hands out in-memory sockets, holding their sends when asked to.
struct HoldingFactory final : WebSocketFactory {
    InMemoryWebSocketFactory inner;
    // Atomic because the test sets it while the client may be opening a socket.
    std::atomic_bool holdSends = false;
    std::shared_ptr<WebSocket> open(const WebSocketRequest &request) override
    {
        auto socket = inner.open(request);
        // Applied when a socket opens, so a connect's handshake send is held from the start.
        // Holding sends on a socket already open goes through socket() instead.
        std::static_pointer_cast<InMemoryWebSocket>(socket)->holdSends(holdSends);
        return socket;
    }
};

struct DoubaoInMemory : ::testing::Test, ClientCalls {
    ManualClock clock;
    std::shared_ptr<HoldingFactory> sockets = std::make_shared<HoldingFactory>();
    // A wss URL. One test swaps in a ws URL to see the connect refused before any socket opens.
    QString grantUrl = QStringLiteral("wss://recogniser.test/ws/asr/doubao?token=a&t=1");
    std::atomic_int grantRequests = 0;

    DoubaoInMemory()
    {
        // Takes a grant function instead of the API client. It counts its calls and returns
        // grantUrl with an expiry 600 s after the virtual now.
        client = DoubaoASR::create(
            sockets,
            [this](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> {
                ++grantRequests;
                co_return RealtimeSessionResponse{grantUrl, clock.now().toSecsSinceEpoch() + 600, "doubao", {}};
            },
            clock);
    }
    ~DoubaoInMemory() override { disconnect(); }

    std::shared_ptr<InMemoryWebSocket> socket() { return sockets->inner.last(); }
    // Starts a connect and answers its handshake with `reply`.
    TaskHandle<PartialTranscriptStream> connectAnswering(const WebSocketMessage &reply)
    {
        // The count taken first makes the wait look for a new socket with its handshake already
        // sent, so the reply is pushed only after the client has sent its handshake.
        const auto before = sockets->inner.sockets().size();
        auto task = connect();
        EXPECT_TRUE(waitUntil([&] {
            return sockets->inner.sockets().size() > before && !socket()->sentMessages().empty();
        }));
        socket()->pushToClient(reply);
        return task;
    }
    void streaming() { finish(connectAnswering(WebSocketMessage::makeBinary(Server::handshakeAccepted()))).take(); }
};

} // namespace

TEST_F(DoubaoInMemory, EverySendAndReceiveTimesOutWithItsLabelAndGoingAway)
{
    // Handshake send.
    sockets->holdSends = true;
    // Each step below uses advanceUntilFinished, which moves virtual time until the matching
    // timeout fires.
    auto connecting = connect();
    EXPECT_EQ(messageOf(advanceUntilFinished(clock, connecting).error()), "Doubao ASR handshake send timed out (10s)");
    EXPECT_EQ(socket()->closeCalls().front(), 1001);
    sockets->holdSends = false;

    // Handshake reply.
    connecting = connect();
    EXPECT_EQ(messageOf(advanceUntilFinished(clock, connecting).error()), "Doubao ASR handshake timed out (10s)");
    EXPECT_EQ(socket()->closeCalls().front(), 1001);

    // Audio send: fails, but the connection is not torn down by the client itself.
    streaming();
    // Holding sends only after the handshake leaves the audio send as the one that waits.
    socket()->holdSends(true);
    auto sending = sendAudio(packet('a'));
    EXPECT_EQ(messageOf(advanceUntilFinished(clock, sending).error()), "Doubao ASR audio send timed out (10s)");
    // Exactly one close call: the 1001 from the timeout, with no second close after it.
    EXPECT_EQ(socket()->closeCalls(), std::vector<int>{1001});

    // Final frame send.
    streaming();
    socket()->holdSends(true);
    auto stopping = stop();
    EXPECT_EQ(messageOf(advanceUntilFinished(clock, stopping).error()), "Doubao ASR final audio send timed out (10s)");
    EXPECT_EQ(socket()->closeCalls().front(), 1001);

    // Wait for the last result.
    streaming();
    stopping = stop();
    EXPECT_EQ(messageOf(advanceUntilFinished(clock, stopping).error()), "Doubao ASR finalization timed out (8s)");
    EXPECT_EQ(socket()->closeCalls().front(), 1001);
    // Idle afterwards: audio is dropped without error.
    EXPECT_TRUE(finish(sendAudio(packet('b'))).isSuccess());
}

TEST_F(DoubaoInMemory, HandshakeRepliesThatAreNotAnAcceptanceFailAndLeaveTheClientIdle)
{
    struct Case {
        WebSocketMessage reply;
        std::string message;
    };
    const Case cases[] = {
        {WebSocketMessage::makeText("{}"), "Unexpected handshake message format"},
        {WebSocketMessage::makeBinary("\x11\x90\x11"), "Invalid Doubao handshake response"},
        {WebSocketMessage::makeBinary(Server::error("bad auth")), "Doubao ASR handshake failed"},
        {WebSocketMessage::makeBinary(QByteArray("\x11\xB0\x11\x00", 4)), "Unexpected handshake message type: 0xb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messageOf(finish(connectAnswering(c.reply)).error()), c.message);
        // A rejected handshake closes the socket normally, not as going away.
        EXPECT_EQ(socket()->closeCode(), 1000);
        // Idle: audio is dropped, and nothing of the failed handshake lingers.
        EXPECT_TRUE(finish(sendAudio(packet('a'))).isSuccess());
        // The socket still holds only the handshake: audio sent after the failure goes nowhere.
        EXPECT_EQ(socket()->sentMessages().size(), 1u);
    }
}

TEST_F(DoubaoInMemory, LostConnectionDuringTheFinalWaitFailsTheStopAtOnce)
{
    streaming();
    auto stopping = stop();
    // Two sent messages, the handshake and the final frame, mean the stop is waiting for the last
    // result when the connection drops.
    ASSERT_TRUE(waitUntil([&] { return socket()->sentMessages().size() == 2; }));
    socket()->dropConnection();
    EXPECT_EQ(messageOf(finish(stopping).error()), "Doubao ASR WebSocket disconnected");
}

TEST_F(DoubaoInMemory, StopOnAnIdleClientReturnsNothingOfThePreviousUtterance)
{
    streaming();
    // A final result pushed before the stop is what the stop returns.
    socket()->pushToClient(WebSocketMessage::makeBinary(Server::result("first utterance", true)));
    EXPECT_EQ(finish(stop()).take(), "first utterance");
    const auto closes = socket()->closeCalls();

    // A second stop finds the client idle. It returns empty text and makes no further close call.
    EXPECT_EQ(finish(stop()).take(), "");
    EXPECT_EQ(socket()->closeCalls(), closes);
}

TEST_F(DoubaoInMemory, InvalidGrantUrlFailsTheConnectAndAudioIsRefusedUntilTheNext)
{
    // With a ws scheme the connect fails before any socket exists. Audio after that fails as not
    // ready, unlike the silent drop after a completed stop.
    grantUrl = QStringLiteral("ws://recogniser.test/ws/asr/doubao?token=a&t=1");
    EXPECT_EQ(messageOf(finish(connect()).error()), "Invalid realtime session URL");
    EXPECT_TRUE(sockets->inner.sockets().empty());
    EXPECT_EQ(messageOf(finish(sendAudio(packet('a'))).error()), "Doubao ASR is not ready for audio");
}

TEST_F(DoubaoInMemory, ConsumerCancellingItsStreamDisconnects)
{
    auto stream = finish(connectAnswering(WebSocketMessage::makeBinary(Server::handshakeAccepted()))).take();
    // The reader loops until it is cancelled, since nothing ends the stream.
    auto reader = start([stream](CancellationToken token) mutable -> QCoro::Task<void> {
        while (co_await stream.next(token)) {
        }
    });
    // Settling puts the reader inside next before it is cancelled, so it is the cancelled read
    // that must lead to the normal close.
    settle();
    reader.cancel();
    finish(reader);
    ASSERT_TRUE(waitUntil([&] { return socket()->closeCode().has_value(); }));
    EXPECT_EQ(socket()->closeCode(), 1000);
}

TEST_F(DoubaoInMemory, ASeededGrantSavesTheFirstRequest)
{
    // A seeded grant expiring 16 s after now lets the next connect open the socket without asking
    // for a grant.
    finish(start([c = client, this](CancellationToken) {
        return c->seed({grantUrl, clock.now().toSecsSinceEpoch() + 16, "doubao", {}});
    }));
    streaming();
    EXPECT_EQ(grantRequests, 0);
}
