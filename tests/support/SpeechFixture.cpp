#include "support/SpeechFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <thread>

namespace Velmo::Testing {

QString micFifoPath()
{
    return qEnvironmentVariable("VELMO_TEST_MIC_FIFO");
}

QByteArray synthesizedSpeech(const QString &text)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("speech.wav");
    const QString raw = dir.filePath("speech.raw");
    if (QProcess::execute("espeak-ng", {"-w", wav, text}) != 0)
        return {};
    if (QProcess::execute("sox", {wav, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-L", raw}) != 0)
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeToFifo(const QString &path, const QByteArray &bytes, bool paced)
{
    constexpr qint64 blockBytes = 640; // 20 ms of 16 kHz mono s16le
    QFile fifo(path);
    if (!fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const auto start = std::chrono::steady_clock::now();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 wanted = paced ? std::min(blockBytes, bytes.size() - written) : bytes.size() - written;
        const qint64 n = fifo.write(bytes.constData() + written, wanted);
        if (n <= 0)
            return false;
        written += n;
        if (paced)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * written / blockBytes));
    }
    return true;
}

qint64 drainFifo(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    qint64 drained = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            drained += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // empty (EAGAIN while the server holds it open), or no writer left
    }
    ::close(fd);
    return drained;
}

MicrophoneLock::MicrophoneLock()
{
    // The server reads the pipe only while a stream records from it, so whatever a writer
    // outside the lock left there would be the first thing this holder's stream hears.
    if (const QString fifo = micFifoPath(); !fifo.isEmpty())
        drainFifo(fifo);
}

MicrophoneLock::~MicrophoneLock()
{
    // What this holder wrote after its streams closed stays in the pipe; the next holder
    // must not hear it.
    if (const QString fifo = micFifoPath(); !fifo.isEmpty())
        drainFifo(fifo);
}

} // namespace Velmo::Testing
