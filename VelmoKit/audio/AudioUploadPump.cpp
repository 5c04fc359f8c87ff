/*
 * Hands audio from the capture thread to one consumer coroutine, holding unsent bytes under a
 * mutex that every member except the two constants and the queue pointer relies on. append copies
 * each chunk into m_pending, cuts whole packets off its front and offers them to the bounded
 * AudioPacketQueue. consume takes packets from that queue and lowers m_queuedBytes once each one
 * has been handed over. finishInput flushes the short tail and finishes the queue, and drain calls
 * it before racing the consumer task against a timer. failLocked and cancel move the pump into a
 * closed, failed state and finish the queue with an error; drain needs a prior bind.
 */
#include "audio/AudioUploadPump.h"

#include "foundation/Race.h"

namespace Velmo {

// The trailing return covers a code value outside the three listed cases.
const char *AudioUploadPumpError::what() const noexcept
{
    switch (m_code) {
    case Code::overflow: return "overflow";
    case Code::notBound: return "notBound";
    case Code::drainTimedOut: return "drainTimedOut";
    }
    return "AudioUploadPumpError";
}

namespace {
// Wrapped as an exception_ptr so the same error can be passed into the queue's finish.
std::exception_ptr pumpError(AudioUploadPumpError::Code code)
{
    return std::make_exception_ptr(AudioUploadPumpError(code));
}
} // namespace

// The constructor is private and the class derives from enable_shared_from_this, so bind's
// weak_from_this needs this shared_ptr owner; make_shared cannot reach a private constructor.
std::shared_ptr<AudioUploadPump> AudioUploadPump::create(qint64 maximumBufferedBytes, Clock &clock)
{
    return std::shared_ptr<AudioUploadPump>(new AudioUploadPump(maximumBufferedBytes, clock));
}

AudioUploadPump::AudioUploadPump(qint64 maximumBufferedBytes, Clock &clock)
    : m_clock(clock)
    , m_maximumBufferedBytes(maximumBufferedBytes > packetSize ? maximumBufferedBytes : packetSize)
    , m_queueCapacity((m_maximumBufferedBytes + packetSize - 1) / packetSize)
    , m_queue(std::make_shared<AudioPacketQueue>(m_queueCapacity))
{
}

bool AudioUploadPump::append(const QByteArray &chunk)
{
    // An empty chunk is reported as taken even when the pump is already closed or failed.
    if (chunk.isEmpty())
        return true;
    std::lock_guard lock(m_lock);
    if (m_inputClosed || m_failed)
        return false;
    // Written as a subtraction, so the sum of queued bytes and chunk size is never formed.
    // m_queuedBytes also counts the partial bytes in m_pending and packets still being sent. With
    // a limit of 8,192, 6,000 queued bytes and a 3,000-byte chunk, 2,192 < 3,000 and the pump
    // fails.
    if (m_maximumBufferedBytes - m_queuedBytes < chunk.size()) {
        failLocked(pumpError(AudioUploadPumpError::Code::overflow));
        return false;
    }
    m_acceptedBytes += chunk.size();
    m_queuedBytes += chunk.size();
    // Copy the bytes: sharing the capture thread's buffer would tie its lifetime to ours.
    m_pending.append(chunk.constData(), chunk.size());
    qsizetype offset = 0;
    // With 1,000 pending bytes and a 9,000-byte chunk, two packets go out (offset 8,192) and 1,808
    // bytes stay pending.
    while (m_pending.size() - offset >= packetSize) {
        // A fresh contiguous buffer per packet, independent of m_pending.
        QByteArray packet(m_pending.constData() + offset, packetSize);
        offset += packetSize;
        // A dropped offer has already run failLocked, which emptied m_pending. A terminated queue
        // only closes input, so the prefix up to and including the refused packet is removed and
        // the tail is kept.
        if (!offerLocked(std::move(packet))) {
            if (!m_failed)
                m_pending.remove(0, offset);
            return false;
        }
    }
    // The consumed prefix is removed once, after the loop, rather than after each packet.
    m_pending.remove(0, offset);
    return true;
}

// Caller holds m_lock. A terminated queue closes input without marking the pump failed, so later
// appends return false but bind and drain go on. A dropped packet counts as an overflow.
bool AudioUploadPump::offerLocked(QByteArray packet)
{
    switch (m_queue->offer(std::move(packet))) {
    case AudioPacketQueue::OfferResult::enqueued:
        return true;
    case AudioPacketQueue::OfferResult::terminated:
        m_inputClosed = true;
        return false;
    case AudioPacketQueue::OfferResult::dropped:
        failLocked(pumpError(AudioUploadPumpError::Code::overflow));
        return false;
    }
    return false;
}

// Caller holds m_lock. Setting both flags makes the pump terminal: append refuses input,
// finishInput returns early and cancel skips its own finish. Zeroing m_queuedBytes is why consume
// clamps its subtraction at 0.
void AudioUploadPump::failLocked(std::exception_ptr error)
{
    m_failed = true;
    m_inputClosed = true;
    m_pending = QByteArray(); // see finishInput()
    m_queuedBytes = 0;
    m_queue->finish(std::move(error));
}

void AudioUploadPump::finishInput()
{
    bool failed = false;
    {
        std::lock_guard lock(m_lock);
        // Also returns at once after a failure or cancel, since both close input.
        if (m_inputClosed)
            return;
        m_inputClosed = true;
        // The tail packet may be shorter than packetSize. If this offer is dropped, failLocked
        // finishes the queue with an error, which is why m_failed is read again only after the
        // offer.
        if (!m_pending.isEmpty() && !m_failed)
            offerLocked(m_pending);
        // Assigned, not clear()ed: the packet just offered shares this buffer with the
        // consumer's thread, and only the inline release lets ThreadSanitizer see that the
        // two threads' reference counts are ordered (clear() runs inside uninstrumented Qt).
        m_pending = QByteArray();
        failed = m_failed;
    }
    // finish runs outside the lock, and only when no failure has already finished the queue.
    if (!failed)
        m_queue->finish();
}

void AudioUploadPump::bind(Consumer consumer, ErrorHandler onError, std::shared_ptr<Executor> executor)
{
    std::lock_guard lock(m_lock);
    // A second bind is ignored, even when the pump has failed since the first.
    if (m_consumerTask)
        return;
    // cancel also sets m_failed, so binding after a cancel throws overflow as well.
    if (m_failed)
        throw AudioUploadPumpError(AudioUploadPumpError::Code::overflow);
    if (!executor)
        executor = Executor::background();
    // The task holds only a weak pointer to the pump, so it does not keep the pump alive. It
    // shares ownership of the queue, which therefore outlives the pump while the task runs.
    m_consumerTask = spawnTask(executor, [weak = weak_from_this(), queue = m_queue, consumer = std::move(consumer),
                                onError = std::move(onError)](CancellationToken token) -> QCoro::Task<void> {
        co_await consume(weak, queue, consumer, onError, token);
    });
}

// An empty optional from next ends the loop normally. Cancellation is checked after each packet
// arrives, before it is handed to the consumer.
QCoro::Task<void> AudioUploadPump::consume(std::weak_ptr<AudioUploadPump> pump, std::shared_ptr<AudioPacketQueue> queue,
                                           Consumer consumer, ErrorHandler onError, CancellationToken token)
{
    std::exception_ptr failure;
    try {
        for (;;) {
            std::optional<QByteArray> packet = co_await queue->next(token);
            if (!packet)
                break;
            throwIfCancelled(token);
            const qint64 length = packet->size();
            co_await consumer(std::move(*packet), token);
            if (auto strong = pump.lock()) {
                std::lock_guard lock(strong->m_lock);
                // Lowered only after the consumer returns, so a packet being sent still counts
                // against the limit. Clamped at 0 because failLocked or cancel may have zeroed the
                // count meanwhile. Skipped if the pump is already gone.
                strong->m_queuedBytes = std::max<qint64>(0, strong->m_queuedBytes - length);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs on every exit, normal or failed.
    queue->closeConsumer();
    if (!failure)
        co_return;
    // Cancellation is rethrown as CancelledError without calling onError. Any other error goes to
    // onError first and is then rethrown, so whoever awaits the task sees it.
    if (isCancellation(failure))
        throw CancelledError();
    co_await onError(failure);
    std::rethrow_exception(failure);
}

QCoro::Task<void> AudioUploadPump::drain(Clock::Duration timeout, std::function<QCoro::Task<void>()> onTimeout,
                                         CancellationToken token)
{
    // Input is closed first, so the consumer eventually sees the end of the queue.
    finishInput();
    std::optional<TaskHandle<void>> consumerTask;
    bool failed = false;
    {
        std::lock_guard lock(m_lock);
        consumerTask = m_consumerTask;
        failed = m_failed;
    }
    // Also reached after a cancel or a drop in finishInput, since both set m_failed.
    if (failed)
        throw AudioUploadPumpError(AudioUploadPumpError::Code::overflow);
    if (!consumerTask)
        throw AudioUploadPumpError(AudioUploadPumpError::Code::notBound);

    // Once the timer has fired the drain has timed out, whatever the consumer does while
    // onTimeout runs. Both sides of the race run on this executor: a plain flag will do.
    bool timedOut = false;
    // timedOut lives in drain's frame, which stays suspended at the co_await on raceBoth while
    // both lambdas use it.
    auto waitForConsumer = [task = *consumerTask, &timedOut](CancellationToken t) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await awaitTask(task, t);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked only after the consumer task ends, so an end that comes after the timer fired is
        // reported as drainTimedOut, whether the task succeeded or failed.
        if (timedOut)
            throw AudioUploadPumpError(AudioUploadPumpError::Code::drainTimedOut);
        if (failure)
            std::rethrow_exception(failure);
    };
    // onTimeout runs before the race ends, so it runs while the consumer may still be
    // sending; the race then cancels the consumer and waits for it to end.
    auto timer = [&clock = m_clock, timeout, onTimeout = std::move(onTimeout),
                  &timedOut](CancellationToken t) -> QCoro::Task<void> {
        co_await sleepFor(clock, timeout, t);
        timedOut = true;
        if (onTimeout)
            co_await onTimeout();
        // Thrown whether or not an onTimeout was given.
        throw AudioUploadPumpError(AudioUploadPumpError::Code::drainTimedOut);
    };
    co_await raceBoth(token, std::move(waitForConsumer), std::move(timer));
}

// Cancels the consumer task outside the lock, and does so even when the pump has already failed.
void AudioUploadPump::cancel()
{
    std::optional<TaskHandle<void>> consumerTask;
    {
        std::lock_guard lock(m_lock);
        consumerTask = m_consumerTask;
        // failLocked sets both flags, so an already failed pump is not finished a second time. A
        // pump only closed by finishInput is still failed here, with CancelledError.
        if (!(m_failed && m_inputClosed)) {
            m_inputClosed = true;
            m_failed = true;
            m_pending = QByteArray(); // see finishInput()
            m_queuedBytes = 0;
            m_queue->finish(std::make_exception_ptr(CancelledError()));
        }
    }
    if (consumerTask)
        consumerTask->cancel();
}

qint64 AudioUploadPump::acceptedBytes() const
{
    std::lock_guard lock(m_lock);
    return m_acceptedBytes;
}

// Includes the partial packet in m_pending and packets the consumer has taken but not finished.
qint64 AudioUploadPump::queuedBytes() const
{
    std::lock_guard lock(m_lock);
    return m_queuedBytes;
}

} // namespace Velmo
