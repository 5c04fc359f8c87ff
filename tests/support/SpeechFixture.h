// Speech for the real-capture tests and benchmarks: synthesised with espeak-ng, converted
// with sox to the capture format, and written into the PulseAudio pipe microphone whose
// path VELMO_TEST_MIC_FIFO names.
#pragma once

#include "support/SharedServiceLock.h"

#include <QByteArray>
#include <QString>

namespace Velmo::Testing {

// The pipe's path, or empty when no pipe microphone is set up.
QString micFifoPath();
// 16 kHz mono s16le samples of `text`; empty when the tools fail.
QByteArray synthesizedSpeech(const QString &text);
// Writes all of `bytes` into the pipe (blocking); false on failure. Paced, it writes
// 20 ms of audio every 20 ms, as a microphone would deliver it.
bool writeToFifo(const QString &path, const QByteArray &bytes, bool paced = false);
// Reads and drops what is waiting in the pipe; the bytes dropped, or -1 when it cannot be
// opened. What the audio server has already read is not touched.
qint64 drainFifo(const QString &path);

// The one pipe microphone of the run, held by every test that writes into it or records
// from it: test processes that run side by side take turns. Waits for the holder. The pipe
// is emptied when the lock is taken and again before it is released, so each holder hears
// only its own audio: with no stream recording, the server leaves written audio in the
// pipe, and the next stream to open would hear it first.
class MicrophoneLock {
public:
    MicrophoneLock();
    ~MicrophoneLock();
    MicrophoneLock(const MicrophoneLock &) = delete;
    MicrophoneLock &operator=(const MicrophoneLock &) = delete;

private:
    SharedServiceLock m_held{QStringLiteral("microphone")};
};

} // namespace Velmo::Testing
