#include "platform/linux/PulseMainLoop.h"

#include <pulse/mainloop.h>

#include <poll.h>
#include <pthread.h>

#include <string>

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
    std::lock_guard guard(m_mutex);
    pa_mainloop_run(m_loop, nullptr);
}

void PulseMainLoop::wait()
{
    m_signal.wait(m_mutex);
}

void PulseMainLoop::signal()
{
    m_signal.notify_all();
}

void PulseMainLoop::holdNextPollUntil(std::chrono::steady_clock::time_point time)
{
    m_holdUntil = time;
}

// Called by the loop with the lock held; others may take it while the loop sleeps here.
int PulseMainLoop::poll(pollfd *descriptors, unsigned long count, int timeoutMs, void *data)
{
    auto *self = static_cast<PulseMainLoop *>(data);
    const auto holdUntil = std::exchange(self->m_holdUntil, std::nullopt);
    self->m_mutex.unlock();
    if (holdUntil) {
        const auto now = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(*holdUntil);
        // A timer due meanwhile is late by the hold at most; it is not skipped.
        if (timeoutMs > 0) {
            const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - now);
            timeoutMs = int(std::max<std::chrono::milliseconds::rep>(0, timeoutMs - slept.count()));
        }
    }
    const int ready = ::poll(descriptors, count, timeoutMs);
    self->m_mutex.lock();
    return ready;
}

} // namespace Velmo
