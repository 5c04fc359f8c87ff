// The stream of partial transcripts a recogniser hands to its one consumer (the session
// driver) for one utterance. The client pushes texts into the sending end and finishes
// it; the consumer awaits next() until it yields nothing. The buffer is unbounded. When
// the consumer's wait is cancelled before the stream ended, the termination handler runs
// once (the client then disconnects if that stream's socket is still current).
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Waiter.h"

#include <QCoroTask>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Velmo {

namespace detail {
struct PartialTranscriptChannel;
}

// The sending end, held by the client.
class PartialTranscriptContinuation {
public:
    PartialTranscriptContinuation() = default;
    // Texts pushed after finish() are dropped.
    void yield(const QString &text) const;
    void finish() const;
    // Runs at most once, on the cancelling thread, when the consumer's iteration is
    // cancelled before the stream has finished.
    void onTermination(std::function<void()> handler) const;
    bool isValid() const { return m_channel != nullptr; }

private:
    friend class PartialTranscriptStream;
    explicit PartialTranscriptContinuation(std::shared_ptr<detail::PartialTranscriptChannel> channel);
    std::shared_ptr<detail::PartialTranscriptChannel> m_channel;
};

// The receiving end, handed to the single consumer.
class PartialTranscriptStream {
public:
    PartialTranscriptStream() = default;

    // A new stream and its sending end.
    static std::pair<PartialTranscriptStream, PartialTranscriptContinuation> make();
    // A stream that has already ended (a recogniser that publishes no partial texts).
    static PartialTranscriptStream finished();

    // The next text, or nothing once the stream has finished and its buffer is drained.
    // Cancelling `token` ends the wait with CancelledError and terminates the stream.
    QCoro::Task<std::optional<QString>> next(CancellationToken token);

private:
    explicit PartialTranscriptStream(std::shared_ptr<detail::PartialTranscriptChannel> channel);
    std::shared_ptr<detail::PartialTranscriptChannel> m_channel;
};

} // namespace Velmo
