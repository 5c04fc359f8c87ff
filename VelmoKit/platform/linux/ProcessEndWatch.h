// Tells, once, that a process of this machine has ended (closed, or killed), through a
// pidfd read on the calling thread's event loop: nothing runs while it lives. Tells nothing
// where the kernel cannot watch that process (gone already, another machine's).
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Velmo {

class ProcessEndWatch {
public:
    ProcessEndWatch(qint64 process, std::function<void()> ended);
    ~ProcessEndWatch();
    ProcessEndWatch(const ProcessEndWatch &) = delete;
    ProcessEndWatch &operator=(const ProcessEndWatch &) = delete;

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Velmo
