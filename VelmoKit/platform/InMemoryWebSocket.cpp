#include "platform/InMemoryWebSocket.h"

namespace Velmo {

namespace {
std::exception_ptr notConnected(const QString &reason)
{
    return std::make_exception_ptr(WebSocketError(reason));
}
const QString kClosedBySelf = QStringLiteral("Socket is not connected");
} // namespace

InMemoryWebSocket::InMemoryWebSocket(WebSocketRequest request, WebSocketLimits limits)
    : m_request(std::move(request))
    , m_inbox(limits)
{
}

void InMemoryWebSocket::send(WebSocketMessage message, SendCompletion completion)
{
    if (m_inbox.isClosed()) {
        completion(notConnected(m_inbox.reason()));
        return;
    }
    std::unique_lock lock(m_mutex);
    m_sent.push_back(std::move(message));
    if (m_holdSends) {
        m_heldSends.push_back(std::move(completion));
        return;
    }
    lock.unlock();
    completion(nullptr);
}

void InMemoryWebSocket::receive(ReceiveCompletion completion)
{
    m_inbox.receive(std::move(completion));
}

void InMemoryWebSocket::close(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_closeCalls.push_back(code);
        if (m_closeCode || m_inbox.isClosed())
            return;
        m_closeCode = code;
    }
    failAll(kClosedBySelf);
}

bool InMemoryWebSocket::isClosed() const
{
    return m_inbox.isClosed();
}

void InMemoryWebSocket::pushToClient(WebSocketMessage message)
{
    if (!m_inbox.deliver(std::move(message)))
        failAll(m_inbox.reason());
}

void InMemoryWebSocket::dropConnection(const QString &reason)
{
    failAll(reason);
}

void InMemoryWebSocket::failAll(const QString &reason)
{
    m_inbox.close(reason);
    std::deque<SendCompletion> sends;
    {
        std::lock_guard lock(m_mutex);
        sends.swap(m_heldSends);
    }
    for (auto &send : sends)
        send(notConnected(reason));
}

std::vector<WebSocketMessage> InMemoryWebSocket::sentMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<int> InMemoryWebSocket::closeCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_closeCalls;
}

std::optional<int> InMemoryWebSocket::closeCode() const
{
    std::lock_guard lock(m_mutex);
    return m_closeCode;
}

void InMemoryWebSocket::holdSends(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_holdSends = hold;
}

void InMemoryWebSocket::releaseSends()
{
    std::deque<SendCompletion> sends;
    {
        std::lock_guard lock(m_mutex);
        sends.swap(m_heldSends);
    }
    for (auto &send : sends)
        send(nullptr);
}

int InMemoryWebSocket::pendingSendCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_heldSends.size());
}

bool InMemoryWebSocket::hasPendingReceive() const
{
    return m_inbox.hasPendingReceive();
}

std::shared_ptr<WebSocket> InMemoryWebSocketFactory::open(const WebSocketRequest &request)
{
    auto socket = std::make_shared<InMemoryWebSocket>(request, m_limits);
    std::lock_guard lock(m_mutex);
    m_sockets.push_back(socket);
    return socket;
}

std::vector<std::shared_ptr<InMemoryWebSocket>> InMemoryWebSocketFactory::sockets() const
{
    std::lock_guard lock(m_mutex);
    return m_sockets;
}

std::shared_ptr<InMemoryWebSocket> InMemoryWebSocketFactory::last() const
{
    std::lock_guard lock(m_mutex);
    return m_sockets.empty() ? nullptr : m_sockets.back();
}

} // namespace Velmo
