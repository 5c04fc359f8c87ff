// A classic speech recogniser as the session driver holds it during a dictation or a
// voice command: connect for one utterance, stream audio packets, stop for the final
// transcript, or disconnect to abandon it. Implemented by the recogniser clients, which
// run every operation on their own executor; callers may call from any executor.
// Failures are VelmoError, abandoned operations CancelledError.
#pragma once

#include "foundation/Cancellation.h"
#include "providers/PartialTranscriptStream.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace Velmo {

class Executor;

// Receives every partial transcript, on the client's executor, before it enters the stream.
using PartialTextCallback = std::function<void(const QString &)>;

class ASRProvider {
public:
    virtual ~ASRProvider() = default;

    // "doubao" or "qwen".
    virtual QString name() const = 0;
    // Opens a new socket for one utterance; returns its partial-transcript stream.
    virtual QCoro::Task<PartialTranscriptStream> connect(PartialTextCallback onPartial, CancellationToken token) = 0;
    // Sends one packet of 16 kHz mono signed 16-bit little-endian PCM.
    virtual QCoro::Task<void> sendAudio(QByteArray packet, CancellationToken token) = 0;
    // Ends the utterance and returns the final transcript, trimmed; disconnected afterwards.
    virtual QCoro::Task<QString> stop(CancellationToken token) = 0;
    // Closes the socket (1000), ends the stream and fails a pending stop; never fails.
    virtual QCoro::Task<void> disconnect() = 0;
    // Where its operations run: a caller that only feeds it audio runs there too, so that
    // no packet's send waits for another thread to wake. Empty when there is no one place.
    virtual std::shared_ptr<Executor> executor() const { return {}; }
};

} // namespace Velmo
