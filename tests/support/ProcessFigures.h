// What this process costs, as the benchmarks report it: processor time (user and system,
// every thread, or one thread) and resident memory from /proc, plus the machine's load so
// that a figure measured on a busy machine reads as such.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace Velmo::Testing {

inline double cpuSecondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline double processCpuSeconds()
{
    return cpuSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

// The calling thread's processor time.
inline double threadCpuSeconds()
{
    return cpuSecondsOf(CLOCK_THREAD_CPUTIME_ID);
}

// Another running thread's processor time; 0 when it cannot be read.
inline double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock{};
    return pthread_getcpuclockid(thread, &clock) == 0 ? cpuSecondsOf(clock) : 0.0;
}

// Processor time over wall time while `work` runs, in percent of one core.
template<typename Work>
double percentOfOneCore(Work &&work)
{
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    return wall > 0 ? 100.0 * (processCpuSeconds() - cpuBefore) / wall : 0.0;
}

// A field of /proc/self/status given in kB ("VmRSS:"), in MB; 0 when it cannot be read.
inline double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// VmRSS of /proc/self/status in MB; 0 when it cannot be read.
inline double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

// The most this process has held resident (VmHWM) since it started or since
// resetPeakResident(), in MB; 0 when it cannot be read.
inline double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// Whether memory is counted as in the builds users run: AddressSanitizer keeps freed blocks
// a while (its quarantine) and pads every block, so its figures say nothing of ours.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool residentMemoryIsOurs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool residentMemoryIsOurs = false;
#else
inline constexpr bool residentMemoryIsOurs = true;
#endif
#else
inline constexpr bool residentMemoryIsOurs = true;
#endif

// Starts the peak afresh from what is resident now; false where the kernel does not let it.
inline bool resetPeakResident()
{
    const int clearRefs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (clearRefs < 0)
        return false;
    const bool reset = ::write(clearRefs, "5", 1) == 1;
    ::close(clearRefs);
    return reset;
}

// The voluntary context switches (its wake-ups from a wait) in a thread's status file; 0
// when it cannot be read.
inline double wakeUpsIn(const QString &statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return 0;
}

// How often this process's thread named `name` woke from a wait so far (its voluntary
// context switches); -1 when no thread has that name.
inline double threadWakeUps(const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return wakeUpsIn(tasks.filePath(task + QStringLiteral("/status")));
    }
    return -1;
}

// How often the calling thread woke from a wait so far.
inline double callingThreadWakeUps()
{
    return wakeUpsIn(QStringLiteral("/proc/thread-self/status"));
}

// How often the threads of this process that run now woke from a wait so far.
inline double processWakeUps()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += wakeUpsIn(tasks.filePath(task + QStringLiteral("/status")));
    return total;
}

// The one-minute load average of /proc/loadavg; -1 when it cannot be read.
inline double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double value = load.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? value : -1;
}

} // namespace Velmo::Testing
