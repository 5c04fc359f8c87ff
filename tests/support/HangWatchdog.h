// Ends a test program that has stopped making progress before ctest's own timeout does, so a
// hang always fails with a name: the test and what it was doing, and every thread's stack
// (through gdb). It watches from a thread of its own, so it fires even when the main thread
// itself is blocked (a deadlock, a wait no waitUntil() guard bounds), where the tests' own
// guards never get to run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Velmo::Testing {

class HangWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    // Fires once `limit` has passed since the last start(); `doing` names the first phase.
    HangWatchdog(Clock::duration limit, std::string doing);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

    // A new test begins: the whole limit again.
    void start(std::string doing);
    // The same test moves on (winding down, ending the program): the time keeps running.
    void moveOn(std::string doing);

private:
    void watch();
    [[noreturn]] void fire(const std::string &doing);

    const Clock::duration m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_deadline;
    std::string m_doing;
    bool m_stopping = false;
    std::thread m_thread;
};

// Prints the stack of every thread of this process to stderr, through gdb; false (and says
// why) when gdb is missing, cannot attach or does not finish within `limit`.
bool printEveryThreadsStack(std::chrono::seconds limit);

} // namespace Velmo::Testing
