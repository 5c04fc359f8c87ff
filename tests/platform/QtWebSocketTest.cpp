/*
 * Exercises the Qt-backed WebSocket client made by QtWebSocketFactory against a local echo server
 * that records each handshake's Authorization header and every close code its peers report. Each
 * test opens a socket through the factory and drives sends and receives inside coroutines, which
 * start() launches and finish() waits for. Each test then checks the results or the WebSocketError
 * thrown. The limit tests shape the server's replies, with a frame size and a text trailer after
 * each binary echo, so that incoming data lands exactly on a message, frame or unread-buffer limit
 * and then one past it. The last test checks that completions run on a client executor's thread,
 * and that the thread ends once the socket and executor are released.
 */
#include "core/WebSocketTimeouts.h"
#include "foundation/Executor.h"
#include "platform/linux/QtWebSocket.h"
#include "support/EventLoop.h"

#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

#include <atomic>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A plain ws echo server on 127.0.0.1 that remembers the handshake headers and close codes.
struct EchoServer {
    // Listening on port 0 lets the system pick a free port; url() reads the chosen one back, so
    // tests never collide on a fixed port.
    QWebSocketServer server{QStringLiteral("echo"), QWebSocketServer::NonSecureMode};
    // Every accepted connection, kept here so the destructor can delete them; tests also reach the
    // first one to close it from the server side.
    QList<QWebSocket *> peers;
    // Overwritten by each new connection, so it holds the header of the most recent handshake.
    QByteArray authorization;
    // One entry per peer disconnect, in the order they happen; tests poll until it is non-empty
    // before comparing.
    std::vector<int> closeCodes;
    // Frames of at most this many bytes carry each answer (0: Qt's default).
    quint64 outgoingFrameSize = 0;
    // Sent right after each binary echo when set.
    QString trailer;

    EchoServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        // The handler runs only when the event loop delivers newConnection, so the fields it reads
        // take the values they have at that moment.
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            auto *peer = server.nextPendingConnection();
            authorization = peer->request().rawHeader("Authorization");
            // The frame size is applied once, as a connection arrives, so a test must set
            // outgoingFrameSize before opening its socket, as the limit test does.
            if (outgoingFrameSize > 0)
                peer->setOutgoingFrameSize(outgoingFrameSize);
            peers.append(peer);
            // Passing the peer as context ties each connection to the peer's lifetime, so the
            // lambdas never run after it is deleted.
            QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                             [peer](const QString &text) { peer->sendTextMessage(QStringLiteral("echo:") + text); });
            QObject::connect(peer, &QWebSocket::binaryMessageReceived, peer,
                             [this, peer](const QByteArray &data) {
                                 // The echo is one byte longer than what was sent: 1023 bytes come
                                 // back as 1024, and 1024 as 1025. The limit tests rely on this.
                                 peer->sendBinaryMessage(data + "!");
                                 // The trailer is read when each binary message arrives, so
                                 // setting it after construction still takes effect.
                                 if (!trailer.isEmpty())
                                     peer->sendTextMessage(trailer);
                             });
            // closeCode() is read at disconnect, when it carries the code the client closed with.
            QObject::connect(peer, &QWebSocket::disconnected, peer,
                             [this, peer] { closeCodes.push_back(peer->closeCode()); });
        });
    }
    // Deleting the peers ends their connections before the server member itself is destroyed.
    ~EchoServer() { qDeleteAll(peers); }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/asr/qwen").arg(server.serverPort())); }
};

// What a task ended with: the WebSocketError's text, or "" when it succeeded.
template<class T>
QString socketErrorOf(const TaskHandle<T> &task)
{
    // take() rethrows whatever the task ended with; only WebSocketError is caught, so any other
    // exception propagates out of this helper.
    try {
        finish(task).take();
    } catch (const WebSocketError &error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(QtWebSocket, SendsQueuedBeforeConnectReceivesOneAtATimeAndClosesWithItsCode)
{
    EchoServer server;
    QtWebSocketFactory factory;
    // open() returns at once, so the sends below are issued before the handshake completes and
    // must be queued until it does.
    auto socket = factory.open({server.url(), {{"Authorization", "Bearer abc"}}});

    auto exchange = start([socket](CancellationToken) -> QCoro::Task<QStringList> {
        co_await socketSend(socket, WebSocketMessage::makeText("hello"));
        co_await socketSend(socket, WebSocketMessage::makeBinary("pcm"));
        QStringList got;
        // Each receive yields exactly one message, in arrival order: the text echo first, then the
        // binary one.
        got << (co_await socketReceive(socket)).text;
        got << QString::fromLatin1((co_await socketReceive(socket)).data);
        co_return got;
    });
    EXPECT_EQ(finish(exchange).take(), (QStringList{"echo:hello", "pcm!"}));
    // The header passed to open() reaches the server unchanged in the handshake.
    EXPECT_EQ(server.authorization, "Bearer abc");

    socket->close(1001);
    // Only the first close counts: the server's list below holds just 1001.
    socket->close(1000); // harmless
    EXPECT_TRUE(socket->isClosed());
    // The close reaches the server asynchronously, so the test waits for it instead of checking
    // right away.
    ASSERT_TRUE(waitUntil([&] { return !server.closeCodes.empty(); }));
    EXPECT_EQ(server.closeCodes, std::vector<int>{1001});

    // A send after close fails with WebSocketError instead of being queued.
    auto late = start([socket](CancellationToken) -> QCoro::Task<void> {
        co_await socketSend(socket, WebSocketMessage::makeText("late"));
    });
    EXPECT_THROW(finish(late).take(), WebSocketError);
}

TEST(QtWebSocket, PendingReceiveFailsWhenThePeerGoesAway)
{
    EchoServer server;
    QtWebSocketFactory factory;
    auto socket = factory.open({server.url(), {}});
    auto receive = start([socket](CancellationToken) -> QCoro::Task<WebSocketMessage> {
        co_return co_await socketReceive(socket);
    });
    // Waits until the server has accepted the connection, so there is a peer to close.
    ASSERT_TRUE(waitUntil([&] { return !server.peers.isEmpty(); }));
    // Even a normal close from the server fails the receive that is still waiting.
    server.peers.first()->close(QWebSocketProtocol::CloseCodeNormal);
    EXPECT_THROW(finish(receive).take(), WebSocketError);
}

TEST(QtWebSocket, RefusedConnectionFailsOperations)
{
    // The probe listens only long enough to learn a free port; leaving the block closes it, so the
    // connection below is refused.
    quint16 freePort;
    {
        QWebSocketServer probe(QStringLiteral("probe"), QWebSocketServer::NonSecureMode);
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    QtWebSocketFactory factory;
    auto socket = factory.open({QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(freePort)), {}});
    auto send = start([socket](CancellationToken) -> QCoro::Task<void> {
        co_await socketSend(socket, WebSocketMessage::makeText("x"));
    });
    // A refused connection surfaces as a WebSocketError on the queued send.
    EXPECT_THROW(finish(send).take(), WebSocketError);
}

// A message or frame over the limit closes the connection with 1009 and a clear error;
// one exactly at the limit still passes, and nothing after the refused one arrives.
TEST(QtWebSocket, IncomingMessageOrFrameOverTheLimitClosesTheConnection)
{
    struct Case {
        const char *name;
        WebSocketLimits limits;
        // serverFrameSize becomes the server's outgoingFrameSize; 100 splits a 1025-byte echo into
        // 11 frames.
        quint64 serverFrameSize; // 0: one frame per message
    };
    WebSocketLimits messageLimit;
    messageLimit.maxMessageBytes = 1024;
    messageLimit.maxFrameBytes = 1024 * 1024;
    WebSocketLimits frameLimit;
    frameLimit.maxMessageBytes = 1024 * 1024;
    frameLimit.maxFrameBytes = 1024;
    // The first case breaks the 1024-byte message limit with frames of 100 bytes each; the second
    // breaks the 1024-byte frame limit with one frame per message. Both limits are 1024, so the
    // same sizes hit either one.
    for (const Case &c : {Case{"message of several frames", messageLimit, 100}, Case{"single frame", frameLimit, 0}}) {
        SCOPED_TRACE(c.name);
        EchoServer server;
        server.outgoingFrameSize = c.serverFrameSize;
        QtWebSocketFactory factory(std::nullopt, c.limits);
        auto socket = factory.open({server.url(), {}});

        server.trailer = QStringLiteral("after");
        auto atTheLimit = start([socket](CancellationToken) -> QCoro::Task<QString> {
            // 1023 bytes plus the server's "!" make a 1024-byte echo, exactly at the limit, so it
            // is accepted and the trailer behind it also arrives.
            co_await socketSend(socket, WebSocketMessage::makeBinary(QByteArray(1023, 'a')));
            const auto echo = co_await socketReceive(socket);
            const auto trailer = co_await socketReceive(socket);
            co_return QString::number(echo.data.size()) + " " + trailer.text;
        });
        EXPECT_EQ(finish(atTheLimit).take(), "1024 after");

        auto tooBig = start([socket](CancellationToken) -> QCoro::Task<WebSocketMessage> {
            // 1024 bytes echo back as 1025, one over the limit, so this receive fails.
            co_await socketSend(socket, WebSocketMessage::makeBinary(QByteArray(1024, 'a')));
            co_return co_await socketReceive(socket);
        });
        const QString error = socketErrorOf(tooBig);
        EXPECT_TRUE(error.startsWith("Message too big: the server passed the limit of")) << error.toStdString();
        // The message names the lower of the two limits, 1024 in both cases.
        EXPECT_TRUE(error.contains(QString::number(qMin(c.limits.maxMessageBytes, c.limits.maxFrameBytes))));
        EXPECT_TRUE(socket->isClosed());
        ASSERT_TRUE(waitUntil([&] { return !server.closeCodes.empty(); }));
        EXPECT_EQ(server.closeCodes, std::vector<int>{WebSocketCloseCode::messageTooBig});

        // The trailer sent right behind the refused message never arrives.
        auto later = start([socket](CancellationToken) -> QCoro::Task<WebSocketMessage> {
            co_return co_await socketReceive(socket);
        });
        // The later receive fails with the very same message, so the refused message's error is
        // kept for every later operation.
        EXPECT_EQ(socketErrorOf(later), error);
    }
}

// Messages nobody reads are buffered up to the unread limits, exactly at the limit
// included; one more closes the connection with 1008 and a clear error. What was buffered
// before stays readable, nothing after it arrives.
TEST(QtWebSocket, UnreadMessagesOverTheLimitCloseTheConnection)
{
    struct Case {
        const char *name;
        qint64 maxUnreadMessages;
        qint64 maxUnreadBytes;
        QString error;
    };
    // Each echo below is 100 bytes: three fill either limit exactly.
    const Case cases[] = {
        {"count", 3, 1024 * 1024, "Unread message limit exceeded: more than 3 messages were waiting"},
        {"bytes", 1000, 300, "Unread message limit exceeded: more than 300 bytes were waiting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EchoServer server;
        WebSocketLimits limits;
        // Only the unread limits are set; the message and frame limits keep their defaults.
        limits.maxUnreadMessages = c.maxUnreadMessages;
        limits.maxUnreadBytes = c.maxUnreadBytes;
        QtWebSocketFactory factory(std::nullopt, limits);
        auto socket = factory.open({server.url(), {}});

        // Five 99-byte messages come back as five 100-byte echoes. Nothing reads them, so the
        // fourth breaks either limit: 4 messages is more than 3, and 400 bytes is more than 300.
        auto sends = start([socket](CancellationToken) -> QCoro::Task<void> {
            for (char tag : {'1', '2', '3', '4', '5'})
                co_await socketSend(socket, WebSocketMessage::makeBinary(QByteArray(99, tag)));
        });
        // The socket closes on its own while no one reads, because the unread buffer overflowed.
        ASSERT_TRUE(waitUntil([&] { return socket->isClosed(); }));
        ASSERT_TRUE(waitUntil([&] { return !server.closeCodes.empty(); }));
        EXPECT_EQ(server.closeCodes, std::vector<int>{WebSocketCloseCode::policyViolation});

        auto reads = start([socket](CancellationToken) -> QCoro::Task<QByteArray> {
            QByteArray tags;
            try {
                for (;;)
                    tags += (co_await socketReceive(socket)).data.left(1);
            } catch (const WebSocketError &error) {
                tags += " / " + error.message().toUtf8();
            }
            co_return tags;
        });
        // The three buffered echoes are still delivered in order before the error: "123 / "
        // followed by the case's message.
        EXPECT_EQ(finish(reads).take(), "123 / " + c.error.toUtf8());
        // Waits for the sending task before the server and socket go out of scope; its result is
        // not taken, so whether later sends failed is not checked.
        finish(sends);
    }
}

// A socket opened on a client's executor lives on that executor's thread: every completion
// comes there. It keeps the executor only as long as it lives, so once the client has
// closed it and let both go, the peer hears the close code and the thread ends.
TEST(QtWebSocket, ASocketOnAClientsExecutorCompletesThereAndLetsItGo)
{
    EchoServer server;
    QtWebSocketFactory factory;
    // The count is taken before the executor exists, so the final check only asks that the
    // client's own thread is gone.
    const int threadsBefore = Executor::liveWorkerThreads();
    auto executor = Executor::create(QStringLiteral("Test.Client"));
    QThread *const clientThread = executor->thread();
    // The fourth field places the socket on the client executor's thread.
    auto socket = factory.open({server.url(), {}, std::chrono::seconds(60), executor});

    struct Seen {
        // These are atomics because the callbacks may run on a thread other than the test's.
        std::atomic_int onClientThread = 0;
        std::atomic_int elsewhere = 0;
        std::atomic_bool echoed = false;
    };
    auto seen = std::make_shared<Seen>();
    // Counts each callback by the thread it ran on, so the test can tell whether both ran on the
    // client thread.
    const auto note = [seen, clientThread] {
        ++(QThread::currentThread() == clientThread ? seen->onClientThread : seen->elsewhere);
    };
    socket->send(WebSocketMessage::makeText("hello"), [note](std::exception_ptr) { note(); });
    socket->receive([note, seen](std::exception_ptr error, WebSocketMessage message) {
        // Before the count that the test waits for moves.
        seen->echoed = !error && message.text == "echo:hello";
        note();
    });
    ASSERT_TRUE(waitUntil([&] { return seen->onClientThread + seen->elsewhere == 2; }));
    // Both callbacks, for the send and the receive, ran on the client thread.
    EXPECT_EQ(seen->onClientThread, 2);
    EXPECT_TRUE(seen->echoed);

    // Closes first, then drops the test's references to the socket and then the executor, so
    // nothing here keeps the client thread alive.
    socket->close(WebSocketCloseCode::normalClosure);
    socket.reset();
    executor.reset();
    EXPECT_TRUE(waitUntil([&] { return !server.closeCodes.empty(); }));
    EXPECT_EQ(server.closeCodes, std::vector<int>{WebSocketCloseCode::normalClosure});
    // Back to the earlier count means the client's worker thread ended once nothing held the
    // executor.
    EXPECT_TRUE(waitUntil([&] { return Executor::liveWorkerThreads() <= threadsBefore; }))
        << "the client's thread still runs";
}
