// The receiving side shared by WebSocket implementations: messages that arrive before
// anyone asks are buffered, receivers that ask before a message arrives wait, and once the
// connection ends every waiting and later receiver fails with the reason. Thread-safe;
// completions run outside the lock.
#pragma once

#include "platform/WebSocket.h"

#include <deque>
#include <mutex>

namespace Velmo {

class WebSocketInbox {
public:
    void receive(WebSocket::ReceiveCompletion completion)
    {
        std::unique_lock lock(m_mutex);
        if (!m_messages.empty()) {
            auto message = std::move(m_messages.front());
            m_messages.pop_front();
            lock.unlock();
            completion(nullptr, std::move(message));
            return;
        }
        if (m_closed) {
            const QString reason = m_reason;
            lock.unlock();
            completion(std::make_exception_ptr(WebSocketError(reason)), {});
            return;
        }
        m_receivers.push_back(std::move(completion));
    }

    // Hands a message to the first waiting receiver or buffers it; dropped once closed.
    void deliver(WebSocketMessage message)
    {
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return;
        if (m_receivers.empty()) {
            m_messages.push_back(std::move(message));
            return;
        }
        auto receiver = std::move(m_receivers.front());
        m_receivers.pop_front();
        lock.unlock();
        receiver(nullptr, std::move(message));
    }

    // Ends the connection; false when it had already ended (the first reason stays).
    bool close(const QString &reason)
    {
        std::deque<WebSocket::ReceiveCompletion> receivers;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return false;
            m_closed = true;
            m_reason = reason;
            receivers.swap(m_receivers);
        }
        for (auto &receiver : receivers)
            receiver(std::make_exception_ptr(WebSocketError(reason)), {});
        return true;
    }

    bool isClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }
    QString reason() const
    {
        std::lock_guard lock(m_mutex);
        return m_reason;
    }
    bool hasPendingReceive() const
    {
        std::lock_guard lock(m_mutex);
        return !m_receivers.empty();
    }

private:
    mutable std::mutex m_mutex;
    bool m_closed = false;
    QString m_reason;
    std::deque<WebSocketMessage> m_messages;
    std::deque<WebSocket::ReceiveCompletion> m_receivers;
};

} // namespace Velmo
