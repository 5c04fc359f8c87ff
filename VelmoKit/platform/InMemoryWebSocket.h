// An in-process WebSocket for unit tests: the test plays the server. It sees every
// message the client sent, pushes messages to the client, can hold send completions to
// stage races, and can drop the connection. Completions run inline on the thread that
// causes them (as a real socket's arrive on its own queue).
#pragma once

#include "platform/WebSocket.h"
#include "platform/WebSocketInbox.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace Velmo {

class InMemoryWebSocket final : public WebSocket {
public:
    explicit InMemoryWebSocket(WebSocketRequest request = {}, WebSocketLimits limits = {});

    // WebSocket
    void send(WebSocketMessage message, SendCompletion completion) override;
    void receive(ReceiveCompletion completion) override;
    void close(int code) override;
    bool isClosed() const override;

    // Server side.
    const WebSocketRequest &request() const { return m_request; }
    // Past the unread limits the connection ends, as a real one does.
    void pushToClient(WebSocketMessage message);
    // The peer goes away: pending and later operations fail with `reason`.
    void dropConnection(const QString &reason = QStringLiteral("The network connection was lost."));
    std::vector<WebSocketMessage> sentMessages() const;
    // Close codes in the order close() was called (including repeated closes).
    std::vector<int> closeCalls() const;
    std::optional<int> closeCode() const;
    // While held, sends are accepted but their completion waits for releaseSends().
    void holdSends(bool hold);
    void releaseSends();
    int pendingSendCount() const;
    bool hasPendingReceive() const;

private:
    void failAll(const QString &reason);

    WebSocketRequest m_request;
    WebSocketInbox m_inbox;
    mutable std::mutex m_mutex;
    std::optional<int> m_closeCode;
    std::vector<int> m_closeCalls;
    std::vector<WebSocketMessage> m_sent;
    bool m_holdSends = false;
    std::deque<SendCompletion> m_heldSends;
};

// A factory handing out InMemoryWebSockets and remembering them for the test.
class InMemoryWebSocketFactory final : public WebSocketFactory {
public:
    explicit InMemoryWebSocketFactory(WebSocketLimits limits = {})
        : m_limits(limits)
    {
    }
    std::shared_ptr<WebSocket> open(const WebSocketRequest &request) override;
    std::vector<std::shared_ptr<InMemoryWebSocket>> sockets() const;
    std::shared_ptr<InMemoryWebSocket> last() const;

private:
    const WebSocketLimits m_limits;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<InMemoryWebSocket>> m_sockets;
};

} // namespace Velmo
