// The audio server client library's main loop on a thread of its own, run as the library's
// threaded main loop runs it: one recursive lock, held while callbacks run and released
// while the loop polls; wait() and signal() for callers waiting on a callback.
//
// One thing more: a callback may hold the loop's sleep back until a given time. The record
// stream does so while the user speaks, so that the thread wakes once per read period, not
// once for each piece the server sends (a pipe fed 20 ms at a time, a device another
// program records from at 5 ms). A hold never leaves anything unread: the loop first reads
// all that is already waiting in the connection (the library takes one message per pass),
// runs the jobs queued for the end of the pass, and only then sleeps out the hold.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

struct pa_mainloop;
struct pa_mainloop_api;
struct pollfd;

namespace Velmo {

class PulseMainLoop final {
public:
    PulseMainLoop();
    // Stops the thread if it runs; call it without the lock.
    ~PulseMainLoop();
    PulseMainLoop(const PulseMainLoop &) = delete;
    PulseMainLoop &operator=(const PulseMainLoop &) = delete;

    bool isValid() const { return m_loop != nullptr; }
    pa_mainloop_api *api() const;
    // `name`: the thread's, as the system shows it (15 characters at most are kept).
    void start(const char *name);

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    // With the lock held once: releases it until a callback calls signal().
    void wait();
    // The same, for `deadline` at most; false when it passed first.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    void signal();

    // From a callback: once nothing more waits to be read, the loop sleeps until `time`
    // before it polls again. Anything that arrives meanwhile waits until then. A hold
    // already pending is kept (it is not pushed further out).
    void holdNextPollUntil(std::chrono::steady_clock::time_point time);
    // From any thread: a hold being slept out, or the next one, ends at once.
    void endHold();

    // With the lock held: `job` runs on the loop's thread, with the lock held, once the
    // loop has read everything waiting (before it sleeps). One job per owner; cancel it
    // with the lock held before the owner goes.
    void runWhenIdle(const void *owner, std::function<void()> job);
    void cancelWhenIdle(const void *owner);

private:
    static int poll(pollfd *descriptors, unsigned long count, int timeoutMs, void *self);
    void run();
    void runIdleJobs();
    void sleepOutHold(std::chrono::steady_clock::time_point until);

    pa_mainloop *m_loop = nullptr;
    std::recursive_mutex m_mutex;
    std::condition_variable_any m_signal;
    std::thread m_thread;
    // With the lock held.
    std::optional<std::chrono::steady_clock::time_point> m_holdUntil;
    std::map<const void *, std::function<void()>> m_idleJobs;
    // endHold() against the sleeping loop.
    std::mutex m_holdMutex;
    std::condition_variable m_holdEnded;
    bool m_holdEndRequested = false;
};

} // namespace Velmo
