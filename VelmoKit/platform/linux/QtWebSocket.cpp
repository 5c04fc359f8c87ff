#include "platform/linux/QtWebSocket.h"

#include "foundation/Executor.h"
#include "platform/WebSocketInbox.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <deque>
#include <mutex>

namespace Velmo {

namespace {

std::shared_ptr<Executor> networkExecutor()
{
    static auto *executor = new std::shared_ptr<Executor>(Executor::create(QStringLiteral("Velmo.WebSocket")));
    return *executor;
}

std::exception_ptr socketError(const QString &message)
{
    return std::make_exception_ptr(WebSocketError(message));
}

class QtWebSocket final : public WebSocket, public std::enable_shared_from_this<QtWebSocket> {
public:
    QtWebSocket(std::shared_ptr<Executor> executor, WebSocketLimits limits)
        : m_executor(executor ? std::move(executor) : networkExecutor())
        , m_limits(limits)
        , m_inbox(limits)
    {
    }

    ~QtWebSocket() override
    {
        // The QWebSocket belongs to the executor's thread: delete it there. After a close the
        // closing handshake is let finish (briefly), so the peer learns the close code. An
        // executor that goes meanwhile takes the QWebSocket with it (see openHere()).
        QPointer<QWebSocket> socket = m_socket;
        const bool closing = closeRequested();
        m_executor->post([socket, closing] {
            if (!socket)
                return;
            if (closing && socket->state() != QAbstractSocket::UnconnectedState) {
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
                QTimer::singleShot(closingHandshakeGrace, socket, [socket] {
                    socket->abort();
                    socket->deleteLater();
                });
                return;
            }
            socket->abort();
            delete socket.data();
        });
    }

    void start(const WebSocketRequest &request, std::optional<QSslConfiguration> ssl)
    {
        std::weak_ptr<QtWebSocket> weak = weak_from_this();
        m_executor->post([weak, request, ssl] {
            if (auto self = weak.lock())
                self->openHere(request, ssl);
        });
    }

    void send(WebSocketMessage message, SendCompletion completion) override
    {
        std::weak_ptr<QtWebSocket> weak = weak_from_this();
        m_executor->post([weak, message = std::move(message), completion = std::move(completion)]() mutable {
            auto self = weak.lock();
            if (!self) {
                completion(socketError(QStringLiteral("Socket is not connected")));
                return;
            }
            self->sendHere(std::move(message), std::move(completion));
        });
    }

    void receive(ReceiveCompletion completion) override { m_inbox.receive(std::move(completion)); }

    void close(int code) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closeRequested)
                return;
            m_closeRequested = true;
        }
        fail(QStringLiteral("Socket is not connected"));
        // Held strongly: an owner that drops the socket right after closing it still gets
        // its close frame sent.
        m_executor->post([self = shared_from_this(), code] {
            if (self->m_socket)
                self->m_socket->close(QWebSocketProtocol::CloseCode(code));
        });
    }

    bool isClosed() const override { return m_inbox.isClosed(); }

private:
    static constexpr std::chrono::milliseconds closingHandshakeGrace{3000};

    bool closeRequested()
    {
        std::lock_guard lock(m_mutex);
        return m_closeRequested;
    }

    void openHere(const WebSocketRequest &request, const std::optional<QSslConfiguration> &ssl)
    {
        if (isClosed())
            return;
        // A child of the executor's context: should the executor go before the socket is
        // deleted, the socket goes with it, on its thread, rather than live on unowned.
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, m_executor->context());
        // Qt refuses a frame or message over these as soon as its header says so, closing
        // with 1009 before the payload is read.
        m_socket->setMaxAllowedIncomingFrameSize(quint64(m_limits.maxFrameBytes));
        m_socket->setMaxAllowedIncomingMessageSize(quint64(m_limits.maxMessageBytes));
        if (ssl)
            m_socket->setSslConfiguration(*ssl);
        std::weak_ptr<QtWebSocket> weak = weak_from_this();
        auto *socket = m_socket.data();
        QObject::connect(socket, &QWebSocket::connected, socket, [weak] {
            if (auto self = weak.lock())
                self->onConnected();
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [weak](const QString &text) {
            if (auto self = weak.lock())
                self->deliver(WebSocketMessage::makeText(text));
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [weak](const QByteArray &data) {
            if (auto self = weak.lock())
                self->deliver(WebSocketMessage::makeBinary(data));
        });
        QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), socket,
                         [weak, socket](QAbstractSocket::SocketError) {
                             if (auto self = weak.lock())
                                 self->fail(socket->errorString());
                         });
        // Certificate problems are never ignored: the connection fails.
        QObject::connect(socket, &QWebSocket::sslErrors, socket, [weak](const QList<QSslError> &errors) {
            if (auto self = weak.lock())
                self->fail(errors.isEmpty() ? QStringLiteral("TLS error") : errors.first().errorString());
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [weak, socket] {
            if (auto self = weak.lock())
                self->fail(self->disconnectReason());
        });
        // The opening handshake must finish within the request's timeout.
        QTimer::singleShot(std::chrono::milliseconds(request.timeout), socket, [weak] {
            auto self = weak.lock();
            if (self && !self->m_connected) {
                self->fail(QStringLiteral("The request timed out."));
                if (self->m_socket)
                    self->m_socket->abort();
            }
        });

        QNetworkRequest networkRequest(request.url);
        for (const auto &[name, value] : request.headers)
            networkRequest.setRawHeader(name, value);
        m_socket->open(networkRequest);
    }

    void onConnected()
    {
        m_connected = true;
        auto queued = std::move(m_queuedSends);
        m_queuedSends.clear();
        for (auto &[message, completion] : queued)
            sendHere(std::move(message), std::move(completion));
    }

    void sendHere(WebSocketMessage message, SendCompletion completion)
    {
        if (isClosed()) {
            completion(socketError(m_inbox.reason()));
            return;
        }
        if (!m_connected) {
            m_queuedSends.emplace_back(std::move(message), std::move(completion));
            return;
        }
        if (message.isText())
            m_socket->sendTextMessage(message.text);
        else
            m_socket->sendBinaryMessage(message.data);
        completion(nullptr);
    }

    void deliver(WebSocketMessage message)
    {
        if (!m_inbox.deliver(std::move(message)))
            close(WebSocketCloseCode::policyViolation);
    }

    QString disconnectReason() const
    {
        // Qt closes with 1009 when a frame or message passes our limits. (A peer closing with
        // 1009 itself would read the same; what we send is far smaller than any such limit.)
        if (m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            return QStringLiteral("Message too big: the server passed the limit of %1 bytes per message or %2 "
                                  "bytes per frame (%3)")
                .arg(m_limits.maxMessageBytes)
                .arg(m_limits.maxFrameBytes)
                .arg(m_socket->closeReason());
        return m_socket->closeReason().isEmpty() ? QStringLiteral("Socket is not connected") : m_socket->closeReason();
    }

    // Ends the connection for every pending and later operation. Runs on any thread.
    void fail(const QString &reason)
    {
        if (!m_inbox.close(reason))
            return;
        std::weak_ptr<QtWebSocket> weak = weak_from_this();
        m_executor->post([weak, reason] {
            auto self = weak.lock();
            if (!self)
                return;
            auto queued = std::move(self->m_queuedSends);
            self->m_queuedSends.clear();
            for (auto &entry : queued)
                entry.second(socketError(reason));
        });
    }

    const std::shared_ptr<Executor> m_executor;

    // The executor's thread only.
    QPointer<QWebSocket> m_socket;
    bool m_connected = false;
    std::deque<std::pair<WebSocketMessage, SendCompletion>> m_queuedSends;

    // Any thread.
    const WebSocketLimits m_limits;
    WebSocketInbox m_inbox;
    std::mutex m_mutex;
    bool m_closeRequested = false;
};

} // namespace

QtWebSocketFactory::QtWebSocketFactory(std::optional<QSslConfiguration> sslConfiguration, WebSocketLimits limits)
    : m_sslConfiguration(std::move(sslConfiguration))
    , m_limits(limits)
{
}

std::shared_ptr<WebSocket> QtWebSocketFactory::open(const WebSocketRequest &request)
{
    auto socket = std::make_shared<QtWebSocket>(request.executor, m_limits);
    socket->start(request, m_sslConfiguration);
    return socket;
}

} // namespace Velmo
