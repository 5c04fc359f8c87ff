/*
 * Runs a pa_mainloop on its own thread under one recursive lock, through a poll function that
 * releases the lock while it sleeps. Before sleeping, the poll drains what is ready and runs idle
 * jobs, then sleeps out a pending hold, which endHold() cuts short, and only then polls for real.
 */
#include "platform/linux/PulseMainLoop.h"

#include <pulse/mainloop.h>

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <string>
#include <utility>

namespace Velmo {

PulseMainLoop::PulseMainLoop()
    : m_loop(pa_mainloop_new())
{
    if (m_loop)
        pa_mainloop_set_poll_func(m_loop, &PulseMainLoop::poll, this);
}

PulseMainLoop::~PulseMainLoop()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard guard(m_mutex);
            pa_mainloop_quit(m_loop, 0); // wakes the loop
        }
        // Without it, a hold being slept out would keep the thread from seeing the quit until its
        // time.
        endHold();
        m_thread.join();
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
}

pa_mainloop_api *PulseMainLoop::api() const
{
    return pa_mainloop_get_api(m_loop);
}

void PulseMainLoop::start(const char *name)
{
    m_thread = std::thread([this, threadName = std::string(name).substr(0, 15)] {
        pthread_setname_np(pthread_self(), threadName.c_str());
        run();
    });
}

void PulseMainLoop::run()
{
    // The loop thread keeps the lock except inside poll(), so others get it only while the loop
    // sleeps.
    std::lock_guard guard(m_mutex);
    pa_mainloop_run(m_loop, nullptr);
}

void PulseMainLoop::wait()
{
    m_signal.wait(m_mutex);
}

bool PulseMainLoop::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    return m_signal.wait_until(m_mutex, deadline) == std::cv_status::no_timeout;
}

void PulseMainLoop::signal()
{
    m_signal.notify_all();
}

void PulseMainLoop::holdNextPollUntil(std::chrono::steady_clock::time_point time)
{
    if (!m_holdUntil)
        m_holdUntil = time;
}

void PulseMainLoop::endHold()
{
    {
        std::lock_guard guard(m_holdMutex);
        m_holdEndRequested = true;
    }
    m_holdEnded.notify_all();
}

void PulseMainLoop::runWhenIdle(const void *owner, std::function<void()> job)
{
    m_idleJobs.insert_or_assign(owner, std::move(job));
}

void PulseMainLoop::cancelWhenIdle(const void *owner)
{
    m_idleJobs.erase(owner);
}

void PulseMainLoop::runIdleJobs()
{
    while (!m_idleJobs.empty()) {
        // Moved out and erased before it runs, so the job may add or cancel jobs meanwhile.
        auto job = std::move(m_idleJobs.begin()->second);
        m_idleJobs.erase(m_idleJobs.begin());
        job();
    }
}

void PulseMainLoop::sleepOutHold(std::chrono::steady_clock::time_point until)
{
    std::unique_lock guard(m_holdMutex);
    // The flag is cleared either way: an end asked before this sleep cuts it short once, then is
    // forgotten.
    m_holdEnded.wait_until(guard, until, [this] { return m_holdEndRequested; });
    m_holdEndRequested = false;
}

// Called by the loop with the lock held; others may take it while the loop sleeps here.
int PulseMainLoop::poll(pollfd *descriptors, unsigned long count, int timeoutMs, void *data)
{
    auto *self = static_cast<PulseMainLoop *>(data);
    if (self->m_holdUntil || !self->m_idleJobs.empty()) {
        // The library reads one message of the connection per pass: what is already
        // waiting is taken first, pass after pass, before any sleep.
        self->m_mutex.unlock();
        // A zero timeout only looks at what is ready, without sleeping.
        const int waiting = ::poll(descriptors, count, 0);
        self->m_mutex.lock();
        // Something ready goes back to the library at once; the hold waits for a pass with nothing
        // left.
        if (waiting != 0)
            return waiting;
        self->runIdleJobs();
    }
    const auto holdUntil = std::exchange(self->m_holdUntil, std::nullopt);
    self->m_mutex.unlock();
    if (holdUntil) {
        const auto now = std::chrono::steady_clock::now();
        self->sleepOutHold(*holdUntil);
        // A timer due meanwhile is late by the hold at most; it is not skipped.
        if (timeoutMs > 0) {
            const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - now);
            // Example: a 40 ms timer and a 15 ms hold leave 25 ms for the poll; a hold longer than
            // the timer leaves 0.
            timeoutMs = int(std::max<std::chrono::milliseconds::rep>(0, timeoutMs - slept.count()));
        }
    }
    const int ready = ::poll(descriptors, count, timeoutMs);
    self->m_mutex.lock();
    return ready;
}

} // namespace Velmo
