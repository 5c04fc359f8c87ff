/*
 * Keeps timers in a multimap keyed by absolute virtual deadline, where equal deadlines stay in the
 * order they were started. advance() takes the earliest due timer, sets virtual time to its
 * deadline, posts its callback to its executor and settles before looking again, so a timer
 * started by a callback within the window fires in the same advance. The mutex is released before
 * posting and settling, so callbacks can start or cancel timers.
 */
#include "support/ManualClock.h"

#include "support/EventLoop.h"

#include <algorithm>

namespace Velmo::Testing {

ManualClock::ManualClock(QDateTime start)
    : m_start(std::move(start))
{
}

Clock::Duration ManualClock::monotonicNow() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

QDateTime ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    // Truncated to whole milliseconds: 1.9 ms of virtual time adds 1 ms.
    return m_start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_now).count());
}

std::uint64_t ManualClock::startTimer(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire)
{
    return add(delay, std::move(executor), std::move(fire), false);
}

std::uint64_t ManualClock::startTimerCountingSuspend(Duration delay, std::shared_ptr<Executor> executor,
                                                     std::function<void()> fire)
{
    return add(delay, std::move(executor), std::move(fire), true);
}

std::uint64_t ManualClock::add(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire,
                               bool countsSuspend)
{
    std::lock_guard lock(m_mutex);
    const auto id = m_nextId++;
    // Saturates rather than overflowing: a delay of Duration::max() at 5 s gives Duration::max().
    const auto deadline = delay > Duration::max() - m_now ? Duration::max() : m_now + delay;
    m_timers.emplace(deadline, Timer{std::move(executor), std::move(fire), id, countsSuspend});
    return id;
}

int ManualClock::timersStarted() const
{
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and are never reused, so three timers started give 3.
    return int(m_nextId - 1);
}

void ManualClock::cancelTimer(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    // A linear scan: an id that already fired or was cancelled does nothing.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.id == id) {
            m_timers.erase(it);
            return;
        }
    }
}

void ManualClock::advance(Duration by)
{
    Duration target;
    {
        std::lock_guard lock(m_mutex);
        target = m_now + by;
    }
    // Work already posted may start timers, so it runs before the due timers are read.
    settle();
    for (;;) {
        Timer timer;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_timers.begin();
            // A timer due exactly at the target fires.
            if (it == m_timers.end() || it->first > target)
                break;
            m_now = it->first;
            timer = std::move(it->second);
            m_timers.erase(it);
        }
        timer.executor->post(std::move(timer.fire));
        settle();
    }
    std::lock_guard lock(m_mutex);
    // Time ends at the target even when no timer fell due.
    m_now = target;
}

int ManualClock::pendingTimers() const
{
    std::lock_guard lock(m_mutex);
    return int(m_timers.size());
}

int ManualClock::pendingTimersCountingSuspend() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const auto &entry) { return entry.second.countsSuspend; }));
}

} // namespace Velmo::Testing
