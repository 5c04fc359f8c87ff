// A scripted local recogniser server for tests: a WebSocket server over TLS ("wss") on
// 127.0.0.1 presenting a certificate of the throw-away test CA. Every accepted connection
// records its request (URL, headers) and every message it received; the test scripts what
// the server answers and when it closes. Protocol-neutral: each recogniser's tests script
// their own frames. Lives on the thread that created it (the test's main thread).
#pragma once

#include "platform/WebSocket.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace Velmo::Testing {

// One accepted client connection.
class FakeRecognizerPeer {
public:
    QUrl requestUrl;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    std::vector<WebSocketMessage> received;
    // The code of the closing handshake once the connection has ended (none when it ended
    // without one).
    std::optional<int> closeCode;
    // Set when the connection failed at the transport level.
    QString transportError;
    bool disconnected = false;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    void sendBinary(const QByteArray &data);
    void sendText(const QString &text);
    // Closes the connection from the server side.
    void close(int code = 1000);
    // Drops the TCP connection without a closing handshake.
    void abort();

private:
    friend class FakeRecognizerServer;
    QPointer<QWebSocket> m_socket;
};

class FakeRecognizerServer : public QObject {
    Q_OBJECT
public:
    using OnConnection = std::function<void(FakeRecognizerPeer &)>;
    using OnMessage = std::function<void(FakeRecognizerPeer &, const WebSocketMessage &)>;

    explicit FakeRecognizerServer(QObject *parent = nullptr);
    ~FakeRecognizerServer() override;

    quint16 port() const;
    // "wss://127.0.0.1:<port>" followed by `pathAndQuery`.
    QString url(const QString &pathAndQuery) const;
    // The client side's TLS configuration: trusts the test CA only.
    QSslConfiguration clientSslConfiguration() const;

    // The script; each runs on the server's thread after the event is recorded.
    void onConnection(OnConnection handler) { m_onConnection = std::move(handler); }
    void onMessage(OnMessage handler) { m_onMessage = std::move(handler); }

    int peerCount() const { return int(m_peers.size()); }
    FakeRecognizerPeer &peer(int index) { return *m_peers.at(index); }
    FakeRecognizerPeer &lastPeer() { return *m_peers.back(); }

Q_SIGNALS:
    void messageReceived();

private:
    void accept();

    QWebSocketServer *m_server;
    std::vector<std::unique_ptr<FakeRecognizerPeer>> m_peers;
    OnConnection m_onConnection;
    OnMessage m_onMessage;
};

} // namespace Velmo::Testing
