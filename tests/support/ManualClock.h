// Virtual time for tests: timers fire only when the test advances the clock. The computer
// never sleeps here, so timers that count suspended time run like all others.
#pragma once

#include "foundation/Clock.h"

#include <QTimeZone>

#include <map>
#include <mutex>

namespace Velmo::Testing {

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    Duration monotonicNow() const override;
    QDateTime now() const override;
    std::uint64_t startTimer(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire) override;
    std::uint64_t startTimerCountingSuspend(Duration delay, std::shared_ptr<Executor> executor,
                                            std::function<void()> fire) override;
    void cancelTimer(std::uint64_t id) override;

    // Moves time forward, firing every timer that falls due in order; between firings the
    // posted work of the main thread runs, so chains of timers behave as in real time.
    void advance(Duration by);
    void advanceSeconds(double seconds) { advance(Duration(qint64(seconds * 1e9))); }
    int pendingTimers() const;
    // Of those, the ones started to count suspended time too.
    int pendingTimersCountingSuspend() const;
    // Every timer started so far, fired and cancelled ones included: tells a timer that was
    // replaced apart from the same one still pending.
    int timersStarted() const;

private:
    struct Timer {
        std::shared_ptr<Executor> executor;
        std::function<void()> fire;
        std::uint64_t id;
        bool countsSuspend = false;
    };
    std::uint64_t add(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire, bool countsSuspend);

    mutable std::mutex m_mutex;
    Duration m_now{0};
    QDateTime m_start;
    std::uint64_t m_nextId = 1;
    std::multimap<Duration, Timer> m_timers;
};

} // namespace Velmo::Testing
