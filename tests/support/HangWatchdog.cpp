/*
 * Watches a deadline from a thread of its own and, once it passes, prints what was being done and
 * every thread's stack, then aborts. The constructor starts the watcher, which sleeps on the
 * condition variable until the deadline. start() pushes the deadline back by the whole limit, and
 * moveOn() only renames the phase. The destructor sets the stop flag and joins the watcher. The
 * deadline, the phase and the flag are read and written only under m_mutex.
 */
#include "support/HangWatchdog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Velmo::Testing {

// m_thread is declared last, so the watcher starts only after the mutex, the condition variable
// and the deadline it reads are built.
HangWatchdog::HangWatchdog(Clock::duration limit, std::string doing)
    : m_limit(limit)
    , m_deadline(Clock::now() + limit)
    , m_doing(std::move(doing))
    , m_thread([this] { watch(); })
{
}

HangWatchdog::~HangWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the watcher cannot miss it between testing m_stopping and
        // starting to wait.
        m_stopping = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void HangWatchdog::start(std::string doing)
{
    std::lock_guard lock(m_mutex);
    // No notify is needed here: the watcher wakes at the old deadline, finds it is not yet due,
    // and waits for the new one.
    m_deadline = Clock::now() + m_limit;
    m_doing = std::move(doing);
}

void HangWatchdog::moveOn(std::string doing)
{
    std::lock_guard lock(m_mutex);
    m_doing = std::move(doing);
}

void HangWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Checked on every wake, whether timed, notified or spurious, so a deadline that start()
        // moved while the watcher slept is read afresh.
        if (Clock::now() >= m_deadline)
            fire(m_doing);
        m_changed.wait_until(lock, m_deadline);
    }
}

void HangWatchdog::fire(const std::string &doing)
{
    // The division truncates, so a limit of 1500 ms prints as 1 s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limit).count();
    // This runs on the watcher thread with m_mutex held, so a start() or moveOn() on another
    // thread blocks until the abort.
    std::fprintf(stderr, "\nHANG: %s has not finished after %lld s; the stack of every thread follows.\n",
                 doing.c_str(), static_cast<long long>(seconds));
    printEveryThreadsStack(std::chrono::seconds(20));
    std::fprintf(stderr, "HANG: %s did not finish in %lld s; the test program ends here.\n", doing.c_str(),
                 static_cast<long long>(seconds));
    std::fflush(stderr);
    std::abort();
}

bool printEveryThreadsStack(std::chrono::seconds limit)
{
    // The debugger is a child of this process; where the kernel only lets a process's
    // ancestors trace it, this process allows it explicitly. The process ends right after.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    std::vector<std::string> arguments{"gdb", "-p", pid, "-batch", "-nx", "-q", "-ex", "set pagination off",
                                       "-ex", "thread apply all bt"};
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Its report goes where the test's own output goes, which ctest keeps.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, gdb's stdout is made a copy of stderr.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t debugger = 0;
    // posix_spawnp searches PATH and returns an error number rather than setting errno.
    const int spawned = posix_spawnp(&debugger, "gdb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "HANG: no stacks: gdb could not be started (%s)\n", std::strerror(spawned));
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polling with WNOHANG every 100 ms lets gdb be killed once `limit` passes; an interrupted
    // wait is simply retried.
    for (;;) {
        const pid_t ended = waitpid(debugger, &status, WNOHANG);
        if (ended == debugger)
            break;
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(debugger, SIGKILL);
            waitpid(debugger, &status, 0);
            std::fprintf(stderr, "HANG: gdb did not finish within %lld s\n", static_cast<long long>(limit.count()));
            return false;
        }
        usleep(100 * 1000);
    }
    // True only when gdb exited normally with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Velmo::Testing
