// The WebSocket seam the recogniser clients talk to: a completion-based socket in the
// manner of the platform's WebSocket tasks. Completions may arrive on any thread.
//   - open: the factory starts connecting at once (URL, extra header fields, 60 s timeout);
//     messages sent before the connection is up are queued.
//   - send: one text or binary message, completion when handed to the connection.
//   - receive: one message at a time; messages that arrive meanwhile are buffered.
//   - close(code): no reason; thread-safe; closing twice is harmless; pending and later
//     operations fail with WebSocketError.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Velmo {

struct WebSocketMessage {
    enum class Type { Text, Binary };
    Type type = Type::Text;
    QString text;
    QByteArray data;

    static WebSocketMessage makeText(QString text) { return {Type::Text, std::move(text), {}}; }
    static WebSocketMessage makeBinary(QByteArray data) { return {Type::Binary, {}, std::move(data)}; }
    bool isText() const { return type == Type::Text; }
    bool operator==(const WebSocketMessage &) const = default;
};

// A failure reported by the socket itself; passed on to callers unwrapped.
class WebSocketError : public std::runtime_error {
public:
    explicit WebSocketError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

namespace WebSocketCloseCode {
constexpr int normalClosure = 1000;
constexpr int goingAway = 1001;
} // namespace WebSocketCloseCode

class WebSocket {
public:
    using SendCompletion = std::function<void(std::exception_ptr)>;
    using ReceiveCompletion = std::function<void(std::exception_ptr, WebSocketMessage)>;

    virtual ~WebSocket() = default;
    virtual void send(WebSocketMessage message, SendCompletion completion) = 0;
    virtual void receive(ReceiveCompletion completion) = 0;
    virtual void close(int code) = 0;
    virtual bool isClosed() const = 0;
};

struct WebSocketRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::seconds timeout{60};
};

class WebSocketFactory {
public:
    virtual ~WebSocketFactory() = default;
    virtual std::shared_ptr<WebSocket> open(const WebSocketRequest &request) = 0;
};

} // namespace Velmo
