/*
 * Keeps the packets, the finish state and at most one pending consumer waiter under one mutex.
 * Offer and finish take the waiter out under the lock and resume it only after the lock is
 * released.
 */
#include "audio/AudioPacketQueue.h"

namespace Velmo {

AudioPacketQueue::AudioPacketQueue(qint64 capacity)
    : m_capacity(capacity)
{
}

AudioPacketQueue::OfferResult AudioPacketQueue::offer(QByteArray packet)
{
    std::optional<Waiter<void>> waiter;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished || m_consumerGone)
            return OfferResult::terminated;
        if (qint64(m_packets.size()) >= m_capacity)
            return OfferResult::dropped;
        m_packets.push_back(std::move(packet));
        // The swap clears the stored waiter, so each waiter is resumed at most once.
        waiter.swap(m_waiter);
    }
    if (waiter)
        waiter->resume();
    return OfferResult::enqueued;
}

void AudioPacketQueue::finish(std::exception_ptr error)
{
    std::optional<Waiter<void>> waiter;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        m_error = std::move(error);
        waiter.swap(m_waiter);
    }
    if (waiter)
        waiter->resume();
}

void AudioPacketQueue::closeConsumer()
{
    std::lock_guard lock(m_mutex);
    m_consumerGone = true;
    m_packets.clear();
}

std::optional<QByteArray> AudioPacketQueue::takeLocked(bool &ended)
{
    ended = false;
    if (!m_packets.empty()) {
        QByteArray packet = std::move(m_packets.front());
        m_packets.pop_front();
        return packet;
    }
    // Only reached with an empty deque, so every packet queued before the finish is delivered
    // before the end or the error.
    if (m_finished) {
        ended = true;
        if (m_error)
            std::rethrow_exception(m_error);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> AudioPacketQueue::next(CancellationToken token)
{
    for (;;) {
        throwIfCancelled(token);
        Waiter<void> waiter;
        {
            std::lock_guard lock(m_mutex);
            bool ended = false;
            auto packet = takeLocked(ended);
            if (packet || ended)
                co_return packet;
            // The waiter is stored before the lock drops, so an offer or finish that comes in
            // between still finds it and resumes it.
            m_waiter = waiter;
        }
        OnCancel wake(token, [waiter] { waiter.fail(CancelledError()); });
        co_await waiter;
    }
}

} // namespace Velmo
