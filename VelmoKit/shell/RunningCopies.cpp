/*
 * Finds other processes of this program and asks them to quit. find compares one canonical
 * executable path with the exe link of each numeric /proc entry, skipping this process.
 * runningInstance asks the single-instance socket which process listens. requestQuit tries that
 * socket first and falls back to SIGTERM.
 */
#include "shell/RunningCopies.h"

#include "shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace Velmo {

ProcRunningCopies::ProcRunningCopies(QString instanceSocket)
    : m_instanceSocket(std::move(instanceSocket))
{
}

std::optional<qint64> ProcRunningCopies::find(const QString &executablePath)
{
    // An empty canonical path, as for a file that does not exist, would match nothing, so the
    // search is skipped.
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    if (wanted.isEmpty())
        return std::nullopt;
    const qint64 self = ::getpid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || pid == self)
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            return pid;
    }
    return std::nullopt;
}

std::optional<qint64> ProcRunningCopies::runningInstance()
{
    const std::optional<qint64> pid = SingleInstance::listenerProcess(m_instanceSocket);
    // The listener may be this very process, which is not another copy.
    return pid == ::getpid() ? std::nullopt : pid;
}

void ProcRunningCopies::requestQuit(qint64 pid)
{
    // SIGTERM also ends it as a normal quit; the socket is the ordinary way to ask.
    if (!SingleInstance::requestQuit(m_instanceSocket, pid))
        ::kill(pid_t(pid), SIGTERM);
}

bool ProcRunningCopies::isRunning(qint64 pid)
{
    // Signal 0 only checks delivery; for a process of another user kill fails with EPERM, so that
    // one reads as not running.
    return ::kill(pid_t(pid), 0) == 0;
}

} // namespace Velmo
