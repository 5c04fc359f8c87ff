#include "platform/InMemoryWebSocket.h"

namespace Velmo {

namespace {
std::exception_ptr notConnected(const QString &reason)
{
    return std::make_exception_ptr(WebSocketError(reason));
}
const QString kClosedBySelf = QStringLiteral("Socket is not connected");
} // namespace

InMemoryWebSocket::InMemoryWebSocket(WebSocketRequest request)
    : m_request(std::move(request))
{
}

void InMemoryWebSocket::send(WebSocketMessage message, SendCompletion completion)
{
    std::unique_lock lock(m_mutex);
    if (m_closed) {
        const auto reason = m_closeReason;
        lock.unlock();
        completion(notConnected(reason));
        return;
    }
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
    std::unique_lock lock(m_mutex);
    if (!m_inbox.empty()) {
        auto message = std::move(m_inbox.front());
        m_inbox.pop_front();
        lock.unlock();
        completion(nullptr, std::move(message));
        return;
    }
    if (m_closed) {
        const auto reason = m_closeReason;
        lock.unlock();
        completion(notConnected(reason), {});
        return;
    }
    m_receivers.push_back(std::move(completion));
}

void InMemoryWebSocket::close(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_closeCalls.push_back(code);
        if (m_closed)
            return;
        m_closeCode = code;
    }
    failAll(kClosedBySelf);
}

bool InMemoryWebSocket::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void InMemoryWebSocket::pushToClient(WebSocketMessage message)
{
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return;
    if (m_receivers.empty()) {
        m_inbox.push_back(std::move(message));
        return;
    }
    auto receiver = std::move(m_receivers.front());
    m_receivers.pop_front();
    lock.unlock();
    receiver(nullptr, std::move(message));
}

void InMemoryWebSocket::dropConnection(const QString &reason)
{
    failAll(reason);
}

void InMemoryWebSocket::failAll(const QString &reason)
{
    std::deque<ReceiveCompletion> receivers;
    std::deque<SendCompletion> sends;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed && m_receivers.empty() && m_heldSends.empty())
            return;
        m_closed = true;
        if (m_closeReason.isEmpty())
            m_closeReason = reason;
        receivers.swap(m_receivers);
        sends.swap(m_heldSends);
    }
    for (auto &send : sends)
        send(notConnected(reason));
    for (auto &receiver : receivers)
        receiver(notConnected(reason), {});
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
    std::lock_guard lock(m_mutex);
    return !m_receivers.empty();
}

std::shared_ptr<IWebSocket> InMemoryWebSocketFactory::open(const WebSocketRequest &request)
{
    auto socket = std::make_shared<InMemoryWebSocket>(request);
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
