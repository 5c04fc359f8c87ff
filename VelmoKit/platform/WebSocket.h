// The WebSocket seam the recogniser clients talk to: a completion-based socket in the
// manner of the platform's WebSocket tasks. Completions may arrive on any thread (the
// request's executor, where it names one).
//   - open: the factory starts connecting at once (URL, extra header fields, 60 s timeout);
//     messages sent before the connection is up are queued.
//   - send: one text or binary message, completion when handed to the connection.
//   - receive: one message at a time; messages that arrive meanwhile are buffered, up to
//     the factory's WebSocketLimits; past a limit the connection closes with WebSocketError.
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

class Executor;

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
constexpr int policyViolation = 1008;
constexpr int messageTooBig = 1009;
} // namespace WebSocketCloseCode

// How much a peer may make us hold. The recognisers send JSON events and gzip'd results of
// a few KiB, at most a few MiB (their clients refuse more than 4 MiB inflated), so the
// defaults leave ample room while a hostile host named in a grant cannot exhaust memory.
struct WebSocketLimits {
    static constexpr qint64 defaultMaxMessageBytes = 16 * 1024 * 1024;
    static constexpr qint64 defaultMaxUnreadMessages = 4096;
    static constexpr qint64 defaultMaxUnreadBytes = 64 * 1024 * 1024;

    // One incoming message, and one frame of it (a server usually sends a message as one
    // frame, so both share the limit). Past either the connection closes with 1009.
    qint64 maxMessageBytes = defaultMaxMessageBytes;
    qint64 maxFrameBytes = defaultMaxMessageBytes;
    // Messages received but not yet taken by receive(). Past either the connection closes
    // with 1008: a reader that stopped reading must not let the queue grow without end.
    qint64 maxUnreadMessages = defaultMaxUnreadMessages;
    qint64 maxUnreadBytes = defaultMaxUnreadBytes;
};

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
    // Where the socket lives and calls its completions; a shared network thread when
    // empty. A client that runs on an executor of its own names it: then no message it
    // sends or receives has to wake another thread on the way.
    std::shared_ptr<Executor> executor;
};

class WebSocketFactory {
public:
    virtual ~WebSocketFactory() = default;
    virtual std::shared_ptr<WebSocket> open(const WebSocketRequest &request) = 0;
};

} // namespace Velmo
