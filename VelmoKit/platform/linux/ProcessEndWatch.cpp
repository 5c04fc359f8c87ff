/*
 * Opens a pidfd for the process and watches it on the calling thread's event loop; with no valid
 * pid, or no pidfd, no notifier exists and the callback never runs.
 */
#include "platform/linux/ProcessEndWatch.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

namespace Velmo {

ProcessEndWatch::ProcessEndWatch(qint64 process, std::function<void()> ended)
{
    if (process <= 0)
        return;
    m_fd = int(syscall(SYS_pidfd_open, pid_t(process), 0));
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    // Readable once the process has ended, for good: told once.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [notifier = m_notifier.get(), ended = std::move(ended)] {
                         // Disabled first: a pidfd stays readable, so the notifier would otherwise
                         // fire on every pass.
                         notifier->setEnabled(false);
                         ended();
                     });
}

ProcessEndWatch::~ProcessEndWatch()
{
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace Velmo
