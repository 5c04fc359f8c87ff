// The pump's bounded single-consumer queue of audio packets. Offers never block: a full
// queue drops the new packet, a finished queue (or one whose consumer has gone) reports
// termination. After a finish the consumer still gets every packet queued before it, then
// the end (normal finish) or the error it was finished with.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Waiter.h"

#include <QByteArray>
#include <QCoroTask>

#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace Velmo {

class AudioPacketQueue {
public:
    enum class OfferResult { enqueued, dropped, terminated };

    explicit AudioPacketQueue(qint64 capacity);

    OfferResult offer(QByteArray packet);
    // Finishes normally (no error) or with `error`; only the first finish counts.
    void finish(std::exception_ptr error = nullptr);
    // The consumer side has gone: later offers are terminated.
    void closeConsumer();

    // The next packet; nullopt at a normal end; rethrows the finishing error; CancelledError
    // when `token` is cancelled while waiting.
    QCoro::Task<std::optional<QByteArray>> next(CancellationToken token);

private:
    std::optional<QByteArray> takeLocked(bool &ended);

    const qint64 m_capacity;
    std::mutex m_mutex;
    std::deque<QByteArray> m_packets;
    bool m_finished = false;
    bool m_consumerGone = false;
    std::exception_ptr m_error;
    std::optional<Waiter<void>> m_waiter;
};

} // namespace Velmo
