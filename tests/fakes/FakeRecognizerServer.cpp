/*
 * Runs a TLS WebSocket server on a loopback port the system picks, using the server configuration
 * of the shared test certificate authority; clients trust that authority through
 * clientSslConfiguration. accept turns each new connection into a FakeRecognizerPeer that records
 * its request URL and headers. It then wires the socket's signals to store received messages, call
 * the test's onMessage script, and note errors and the close. Peers are owned by m_peers while
 * their sockets are children of the server, so a peer can outlive its socket, and its send and
 * close calls then do nothing.
 */
#include "fakes/FakeRecognizerServer.h"

#include "fakes/TestCertificateAuthority.h"

#include <QNetworkRequest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace Velmo::Testing {

void FakeRecognizerPeer::sendBinary(const QByteArray &data)
{
    // m_socket is a QPointer, null once the socket is gone, so sending after the connection has
    // ended does nothing.
    if (m_socket)
        m_socket->sendBinaryMessage(data);
}

void FakeRecognizerPeer::sendText(const QString &text)
{
    if (m_socket)
        m_socket->sendTextMessage(text);
}

void FakeRecognizerPeer::close(int code)
{
    if (m_socket)
        m_socket->close(QWebSocketProtocol::CloseCode(code));
}

void FakeRecognizerPeer::abort()
{
    if (m_socket)
        m_socket->abort();
}

FakeRecognizerServer::FakeRecognizerServer(QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("fake recogniser"), QWebSocketServer::SecureMode, this))
{
    m_server->setSslConfiguration(TestCertificateAuthority::shared().serverConfiguration());
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("fake recogniser server cannot listen: " + m_server->errorString().toStdString());
    connect(m_server, &QWebSocketServer::newConnection, this, &FakeRecognizerServer::accept);
}

FakeRecognizerServer::~FakeRecognizerServer()
{
    // Each live connection is cut without a closing handshake before the sockets, children of this
    // server, are deleted.
    for (auto &peer : m_peers) {
        if (peer->m_socket)
            peer->m_socket->abort();
    }
}

quint16 FakeRecognizerServer::port() const
{
    return m_server->serverPort();
}

QString FakeRecognizerServer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("wss://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery);
}

QSslConfiguration FakeRecognizerServer::clientSslConfiguration() const
{
    return TestCertificateAuthority::shared().clientConfiguration();
}

void FakeRecognizerServer::accept()
{
    while (auto *socket = m_server->nextPendingConnection()) {
        // Reparenting makes the server own the socket, so the socket is deleted together with the
        // server.
        socket->setParent(this);
        auto owned = std::make_unique<FakeRecognizerPeer>();
        // The raw pointer stays valid after the unique_ptr moves into m_peers, because the peer
        // itself stays on the heap; the lambdas below capture it.
        FakeRecognizerPeer *peer = owned.get();
        peer->m_socket = socket;
        const QNetworkRequest request = socket->request();
        peer->requestUrl = request.url();
        for (const auto &name : request.rawHeaderList())
            peer->headers.insert(name.toLower(), request.rawHeader(name));
        m_peers.push_back(std::move(owned));

        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, peer](const QByteArray &data) {
            auto message = WebSocketMessage::makeBinary(data);
            peer->received.push_back(message);
            if (m_onMessage)
                m_onMessage(*peer, message);
            Q_EMIT messageReceived();
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, peer](const QString &text) {
            auto message = WebSocketMessage::makeText(text);
            peer->received.push_back(message);
            if (m_onMessage)
                m_onMessage(*peer, message);
            Q_EMIT messageReceived();
        });
        // A connection that ends with a transport error had no closing handshake, so its
        // close code would be Qt's default rather than one the client sent.
        connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                [peer, socket] { peer->transportError = socket->errorString(); });
        connect(socket, &QWebSocket::disconnected, this, [peer, socket] {
            peer->disconnected = true;
            if (peer->transportError.isEmpty())
                peer->closeCode = int(socket->closeCode());
        });
        // The connection script runs last, after the peer is stored and its signals are connected,
        // so it can send at once and see the replies.
        if (m_onConnection)
            m_onConnection(*peer);
    }
}

} // namespace Velmo::Testing
