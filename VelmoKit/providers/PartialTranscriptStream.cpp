/*
 * The two ends share one mutex-guarded channel. yield appends to an unbounded deque and wakes a
 * parked consumer, and finish marks the end. next pops one text per call, or parks a Waiter until
 * it is woken. When the consumer is cancelled, the channel is marked finished, buffered texts are
 * dropped, any parked wait fails and the client's termination handler runs outside the lock.
 */
#include "providers/PartialTranscriptStream.h"

namespace Velmo {

namespace detail {

struct PartialTranscriptChannel {
    std::mutex mutex;
    std::deque<QString> buffer;
    bool finished = false;
    // At most one parked consumer; next sets it only while the buffer is empty and the stream
    // unfinished.
    std::optional<Waiter<void>> pendingNext;
    // Cleared by finish, so a normal end never calls it.
    std::function<void()> onTermination;

    // Expects the lock to be held and returns with it released. The waiter is taken and the lock
    // dropped before resuming, so a consumer resumed inline can lock the mutex again.
    void wakeConsumer(std::unique_lock<std::mutex> &lock)
    {
        auto waiter = std::move(pendingNext);
        pendingNext.reset();
        lock.unlock();
        if (waiter)
            waiter->resume();
    }
};

} // namespace detail

PartialTranscriptContinuation::PartialTranscriptContinuation(std::shared_ptr<detail::PartialTranscriptChannel> channel)
    : m_channel(std::move(channel))
{
}

void PartialTranscriptContinuation::yield(const QString &text) const
{
    // A default-constructed continuation has no channel and ignores every call.
    if (!m_channel)
        return;
    std::unique_lock lock(m_channel->mutex);
    if (m_channel->finished)
        return;
    m_channel->buffer.push_back(text);
    m_channel->wakeConsumer(lock);
}

void PartialTranscriptContinuation::finish() const
{
    if (!m_channel)
        return;
    std::unique_lock lock(m_channel->mutex);
    if (m_channel->finished)
        return;
    m_channel->finished = true;
    m_channel->onTermination = nullptr;
    m_channel->wakeConsumer(lock);
}

void PartialTranscriptContinuation::onTermination(std::function<void()> handler) const
{
    if (!m_channel)
        return;
    std::lock_guard lock(m_channel->mutex);
    // A handler set after the end is discarded; a later call replaces an earlier one.
    if (!m_channel->finished)
        m_channel->onTermination = std::move(handler);
}

PartialTranscriptStream::PartialTranscriptStream(std::shared_ptr<detail::PartialTranscriptChannel> channel)
    : m_channel(std::move(channel))
{
}

std::pair<PartialTranscriptStream, PartialTranscriptContinuation> PartialTranscriptStream::make()
{
    auto channel = std::make_shared<detail::PartialTranscriptChannel>();
    return {PartialTranscriptStream(channel), PartialTranscriptContinuation(channel)};
}

PartialTranscriptStream PartialTranscriptStream::finished()
{
    // The sending end is dropped here; the stream's own pointer keeps the channel alive.
    auto [stream, continuation] = make();
    continuation.finish();
    return stream;
}

QCoro::Task<std::optional<QString>> PartialTranscriptStream::next(CancellationToken token)
{
    // The coroutine frame holds its own reference, so the channel outlives every suspension.
    auto channel = m_channel;
    if (!channel)
        co_return std::nullopt;

    // Cancellation ends the consumer's interest: the stream terminates and the client is
    // told once, unless the stream had already finished.
    auto terminate = [channel] {
        std::function<void()> handler;
        std::optional<Waiter<void>> waiter;
        {
            std::lock_guard lock(channel->mutex);
            // Only the first of finish and terminate takes effect, so the handler runs at most
            // once.
            if (channel->finished)
                return;
            channel->finished = true;
            channel->buffer.clear();
            handler = std::move(channel->onTermination);
            channel->onTermination = nullptr;
            waiter = std::move(channel->pendingNext);
            channel->pendingNext.reset();
        }
        // The waiter is failed and the handler is called only after the lock is released.
        if (waiter)
            waiter->fail(CancelledError());
        if (handler)
            handler();
    };

    for (;;) {
        // Checked on every pass, so a token already stopped before the call still terminates the
        // stream.
        if (token.stop_requested()) {
            terminate();
            throw CancelledError();
        }
        Waiter<void> arrival;
        std::optional<QString> text;
        bool ended = false;
        {
            std::lock_guard lock(channel->mutex);
            // Buffered texts come before the end, so texts yielded before finish are all delivered
            // first.
            if (!channel->buffer.empty()) {
                text = std::move(channel->buffer.front());
                channel->buffer.pop_front();
            } else if (channel->finished) {
                ended = true;
            } else {
                // The waiter is registered under the same lock that yield takes, so a text pushed
                // just afterwards finds it and wakes it.
                channel->pendingNext = arrival;
            }
        }
        if (text || ended)
            co_return text;
        // While parked, cancellation runs terminate, which fails this waiter with CancelledError.
        // A normal wake loops back to take the text or see the end.
        OnCancel onCancel(token, terminate);
        co_await arrival;
    }
}

} // namespace Velmo
