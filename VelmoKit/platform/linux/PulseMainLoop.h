// The audio server client library's main loop on a thread of its own, run as the library's
// threaded main loop runs it: one recursive lock, held while callbacks run and released
// while the loop polls; wait() and signal() for callers waiting on a callback.
//
// One thing more: a callback may hold the loop's next poll back until a given time. The
// record stream does so while the user speaks, so that the thread wakes once per read
// period, not once for each piece the server sends (a pipe fed 20 ms at a time, a device
// another program records from at 5 ms). What arrives meanwhile waits in the connection
// and is read in one go.
#pragma once

#include <chrono>
#include <condition_variable>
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
    void signal();

    // From a callback: the loop sleeps until `time` before it polls again. Anything that
    // arrives meanwhile (data, another thread's wake-up) waits until then.
    void holdNextPollUntil(std::chrono::steady_clock::time_point time);

private:
    static int poll(pollfd *descriptors, unsigned long count, int timeoutMs, void *self);
    void run();

    pa_mainloop *m_loop = nullptr;
    std::recursive_mutex m_mutex;
    std::condition_variable_any m_signal;
    std::thread m_thread;
    // The loop's thread only.
    std::optional<std::chrono::steady_clock::time_point> m_holdUntil;
};

} // namespace Velmo
