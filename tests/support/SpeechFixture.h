// Speech for the real-capture tests and benchmarks: synthesised with espeak-ng, converted
// with sox to the capture format, and written into the PulseAudio pipe microphone whose
// path VELMO_TEST_MIC_FIFO names.
#pragma once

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

// The one pipe microphone of the run, held by a test that speaks into it and checks what
// was heard: test processes that run side by side take turns. Waits for the holder.
class MicrophoneLock {
public:
    MicrophoneLock();
    ~MicrophoneLock();
    MicrophoneLock(const MicrophoneLock &) = delete;
    MicrophoneLock &operator=(const MicrophoneLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace Velmo::Testing
