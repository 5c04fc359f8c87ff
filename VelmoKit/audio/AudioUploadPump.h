// The bounded hand-over between microphone capture and the recogniser's socket, one per
// dictation. The capture thread appends PCM chunks of any size; the pump cuts them into
// 4,096-byte packets and queues them; one consumer task hands each packet, in order, to
// the consumer function. The byte count of unsent audio, not the packet count, decides
// refusal. The session driver owns it (shared with the capture callback and the consumer).
#pragma once

#include "audio/AudioPacketQueue.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Velmo {

class AudioUploadPumpError : public std::exception {
public:
    enum class Code { overflow, notBound, drainTimedOut };
    explicit AudioUploadPumpError(Code code)
        : m_code(code)
    {
    }
    Code code() const { return m_code; }
    const char *what() const noexcept override;
    bool operator==(const AudioUploadPumpError &other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

class AudioUploadPump final : public std::enable_shared_from_this<AudioUploadPump> {
public:
    using Consumer = std::function<QCoro::Task<void>(QByteArray packet, CancellationToken token)>;
    using ErrorHandler = std::function<QCoro::Task<void>(std::exception_ptr error)>;

    static constexpr qint64 packetSize = 4096;

    // Limits below 4,097 (zero and negative included) become 4,096.
    static std::shared_ptr<AudioUploadPump> create(qint64 maximumBufferedBytes, Clock &clock = Clock::system());

    AudioUploadPump(const AudioUploadPump &) = delete;
    AudioUploadPump &operator=(const AudioUploadPump &) = delete;

    // Capture thread. True when the chunk was taken and every complete packet queued.
    bool append(const QByteArray &chunk);
    // Starts the one consumer task (a second bind is ignored) on `executor`, the background
    // executor when none is given. Throws overflow when the pump has already failed and
    // nothing was bound.
    void bind(Consumer consumer, ErrorHandler onError, std::shared_ptr<Executor> executor = {});
    // Closes input and flushes the last short packet. Idempotent.
    void finishInput();
    // Finishes input and waits for the consumer to send everything, at most `timeout`.
    // Fails with overflow, notBound, drainTimedOut (after awaiting onTimeout once), the
    // consumer's error or CancelledError.
    QCoro::Task<void> drain(Clock::Duration timeout, std::function<QCoro::Task<void>()> onTimeout,
                            CancellationToken token);
    // Fails the pump and cancels the consumer. Idempotent.
    void cancel();

    qint64 acceptedBytes() const;
    qint64 queuedBytes() const;
    qint64 maximumBufferedBytes() const { return m_maximumBufferedBytes; }
    qint64 queueCapacity() const { return m_queueCapacity; }

private:
    AudioUploadPump(qint64 maximumBufferedBytes, Clock &clock);
    bool offerLocked(QByteArray packet);
    void failLocked(std::exception_ptr error);
    static QCoro::Task<void> consume(std::weak_ptr<AudioUploadPump> pump, std::shared_ptr<AudioPacketQueue> queue,
                                     Consumer consumer, ErrorHandler onError, CancellationToken token);

    Clock &m_clock;
    const qint64 m_maximumBufferedBytes;
    const qint64 m_queueCapacity;
    const std::shared_ptr<AudioPacketQueue> m_queue;

    mutable std::mutex m_lock;
    QByteArray m_pending;
    qint64 m_acceptedBytes = 0;
    qint64 m_queuedBytes = 0;
    bool m_inputClosed = false;
    bool m_failed = false;
    std::optional<TaskHandle<void>> m_consumerTask;
};

} // namespace Velmo
