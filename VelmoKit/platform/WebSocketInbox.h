// The receiving side shared by WebSocket implementations: messages that arrive before
// anyone asks are buffered, receivers that ask before a message arrives wait, and once the
// connection ends every waiting and later receiver fails with the reason. The buffer is
// bounded by the connection's limits. Thread-safe; completions run outside the lock.
#pragma once

#include "platform/WebSocket.h"

#include <deque>
#include <mutex>

namespace Velmo {

class WebSocketInbox {
public:
    explicit WebSocketInbox(WebSocketLimits limits = {})
        : m_limits(limits)
    {
    }

    void receive(WebSocket::ReceiveCompletion completion)
    {
        std::unique_lock lock(m_mutex);
        if (!m_messages.empty()) {
            auto message = std::move(m_messages.front());
            m_messages.pop_front();
            m_unreadBytes -= payloadBytes(message);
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
    // False when buffering it would pass the unread limits: the message is dropped, the
    // inbox is closed, and the caller ends the connection.
    bool deliver(WebSocketMessage message)
    {
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return true;
        if (m_receivers.empty()) {
            const qint64 bytes = payloadBytes(message);
            if (qint64(m_messages.size()) >= m_limits.maxUnreadMessages) {
                closeAndUnlock(lock, QStringLiteral("Unread message limit exceeded: more than %1 messages were waiting")
                                         .arg(m_limits.maxUnreadMessages));
                return false;
            }
            if (m_unreadBytes + bytes > m_limits.maxUnreadBytes) {
                closeAndUnlock(lock, QStringLiteral("Unread message limit exceeded: more than %1 bytes were waiting")
                                         .arg(m_limits.maxUnreadBytes));
                return false;
            }
            m_unreadBytes += bytes;
            m_messages.push_back(std::move(message));
            return true;
        }
        auto receiver = std::move(m_receivers.front());
        m_receivers.pop_front();
        lock.unlock();
        receiver(nullptr, std::move(message));
        return true;
    }

    // Ends the connection; false when it had already ended (the first reason stays).
    bool close(const QString &reason)
    {
        std::unique_lock lock(m_mutex);
        return closeAndUnlock(lock, reason);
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
    bool closeAndUnlock(std::unique_lock<std::mutex> &lock, const QString &reason)
    {
        if (m_closed)
            return false;
        m_closed = true;
        m_reason = reason;
        std::deque<WebSocket::ReceiveCompletion> receivers;
        receivers.swap(m_receivers);
        lock.unlock();
        for (auto &receiver : receivers)
            receiver(std::make_exception_ptr(WebSocketError(reason)), {});
        return true;
    }

    // What a buffered message holds in memory.
    static qint64 payloadBytes(const WebSocketMessage &message)
    {
        return message.isText() ? qint64(message.text.size()) * qint64(sizeof(QChar)) : qint64(message.data.size());
    }

    const WebSocketLimits m_limits;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    QString m_reason;
    std::deque<WebSocketMessage> m_messages;
    qint64 m_unreadBytes = 0;
    std::deque<WebSocket::ReceiveCompletion> m_receivers;
};

} // namespace Velmo
