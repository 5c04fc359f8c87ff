#include "core/WebSocketTimeouts.h"
#include "platform/linux/QtWebSocket.h"
#include "support/EventLoop.h"

#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A plain ws echo server on 127.0.0.1 that remembers the handshake headers and close codes.
struct EchoServer {
    QWebSocketServer server{QStringLiteral("echo"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> peers;
    QByteArray authorization;
    std::vector<int> closeCodes;

    EchoServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            auto *peer = server.nextPendingConnection();
            authorization = peer->request().rawHeader("Authorization");
            peers.append(peer);
            QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                             [peer](const QString &text) { peer->sendTextMessage(QStringLiteral("echo:") + text); });
            QObject::connect(peer, &QWebSocket::binaryMessageReceived, peer,
                             [peer](const QByteArray &data) { peer->sendBinaryMessage(data + "!"); });
            QObject::connect(peer, &QWebSocket::disconnected, peer,
                             [this, peer] { closeCodes.push_back(peer->closeCode()); });
        });
    }
    ~EchoServer() { qDeleteAll(peers); }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/asr/qwen").arg(server.serverPort())); }
};

} // namespace

TEST(QtWebSocket, SendsQueuedBeforeConnectReceivesOneAtATimeAndClosesWithItsCode)
{
    EchoServer server;
    QtWebSocketFactory factory;
    auto socket = factory.open({server.url(), {{"Authorization", "Bearer abc"}}});

    auto exchange = start([socket](CancellationToken) -> QCoro::Task<QStringList> {
        co_await socketSend(socket, WebSocketMessage::makeText("hello"));
        co_await socketSend(socket, WebSocketMessage::makeBinary("pcm"));
        QStringList got;
        got << (co_await socketReceive(socket)).text;
        got << QString::fromLatin1((co_await socketReceive(socket)).data);
        co_return got;
    });
    EXPECT_EQ(finish(exchange).take(), (QStringList{"echo:hello", "pcm!"}));
    EXPECT_EQ(server.authorization, "Bearer abc");

    socket->close(1001);
    socket->close(1000); // harmless
    EXPECT_TRUE(socket->isClosed());
    ASSERT_TRUE(waitUntil([&] { return !server.closeCodes.empty(); }));
    EXPECT_EQ(server.closeCodes, std::vector<int>{1001});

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
    ASSERT_TRUE(waitUntil([&] { return !server.peers.isEmpty(); }));
    server.peers.first()->close(QWebSocketProtocol::CloseCodeNormal);
    EXPECT_THROW(finish(receive).take(), WebSocketError);
}

TEST(QtWebSocket, RefusedConnectionFailsOperations)
{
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
    EXPECT_THROW(finish(send).take(), WebSocketError);
}
