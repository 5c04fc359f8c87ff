/*
 * Implements the real clock: monotonic time from a QElapsedTimer started at construction, UTC wall
 * time, and one-shot timers that run a callback on a chosen executor. Starting a timer records a
 * shared Pending entry under the mutex, then posts the timer's creation to the executor, so the
 * QTimer or boot-time timer lives on that executor's thread. Expiry and cancelTimer both flip
 * Pending::done, so each callback runs at most once. sleepFor builds on these timers, resuming a
 * Waiter on expiry or failing it with CancelledError.
 */
#include "foundation/Clock.h"

#include "foundation/Waiter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace Velmo {

namespace {

// A Qt timer interval: whole milliseconds, rounded up, at most what an int holds.
int qtInterval(Clock::Duration delay)
{
    // Example: 1.2 ms rounds up to 2 ms, never down to 1; a delay beyond INT_MAX milliseconds
    // (about 24.8 days) clamps to that.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    return int(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

// A one-shot timer on CLOCK_BOOTTIME, which goes on counting while the computer is
// suspended; Qt's own timers run on CLOCK_MONOTONIC, which stops. Lives on the thread of
// its parent, which deletes it with itself.
class BootTimeTimer final : public QObject {
public:
    BootTimeTimer(Clock::Duration delay, QObject *parent, std::function<void()> expired)
        : QObject(parent)
        , m_fd(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd < 0) {
            // Out of descriptors: an awake-time timer is late after a suspend, never lost.
            QTimer::singleShot(qtInterval(delay), Qt::PreciseTimer, this, std::move(expired));
            return;
        }
        const auto nanoseconds = std::max<Clock::Duration::rep>(delay.count(), 1); // zero would disarm it
        itimerspec expiry{};
        // Relative expiry (flags 0) split into seconds and remainder: 1'500'000'000 ns gives
        // tv_sec 1, tv_nsec 500'000'000.
        expiry.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
        expiry.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
        ::timerfd_settime(m_fd, 0, &expiry, nullptr);
        auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, expired = std::move(expired)] {
            // Reading the 8-byte expiration count empties the descriptor so it stops reporting
            // readable; the notifier is disabled as well because this timer fires once.
            std::uint64_t expirations = 0;
            [[maybe_unused]] const auto read = ::read(m_fd, &expirations, sizeof expirations);
            notifier->setEnabled(false);
            expired();
        });
    }
    ~BootTimeTimer() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    const int m_fd;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }

    Duration monotonicNow() const override { return Duration(m_elapsed.nsecsElapsed()); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::uint64_t startTimer(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire) override
    {
        return start(delay, std::move(executor), std::move(fire), SuspendedTime::paused);
    }

    std::uint64_t startTimerCountingSuspend(Duration delay, std::shared_ptr<Executor> executor,
                                            std::function<void()> fire) override
    {
        return start(delay, std::move(executor), std::move(fire), SuspendedTime::counted);
    }

    void cancelTimer(std::uint64_t id) override
    {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard lock(m_mutex);
            // Taken out under the lock, but deletion happens outside it, since it may post to
            // another executor.
            pending = m_pending.take(id);
        }
        if (!pending)
            return;
        // Set before deletion so a creation job not yet run finds done and builds no timer, and an
        // expiry already queued does not fire.
        pending->done.store(true);
        // Stopped now, not left to wake its thread at expiry for nothing (a recogniser
        // cancels a timeout per packet), and a boot-time timer's descriptor goes back.
        const auto executor = pending->executor.lock();
        // A QObject timer must be deleted on its own thread; a null QPointer (creation not yet
        // run) makes either delete a no-op.
        if (executor && executor->isCurrent())
            delete pending->timer.data();
        else
            postTo(pending->executor, [pending] { delete pending->timer.data(); });
    }

private:
    struct Pending {
        SuspendedTime suspended = SuspendedTime::paused;
        std::weak_ptr<Executor> executor;
        std::atomic_bool done{false}; // fired or cancelled
        QPointer<QObject> timer; // touched on the executor's thread only
    };

    std::uint64_t start(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire,
                        SuspendedTime suspended)
    {
        // Ids start at 1 and only grow, so an old id never matches a newer timer.
        const std::uint64_t id = m_nextId.fetch_add(1);
        auto pending = std::make_shared<Pending>();
        pending->suspended = suspended;
        pending->executor = executor;
        {
            std::lock_guard lock(m_mutex);
            m_pending.insert(id, pending);
        }
        // Capturing `this` holds up because system() never deletes its clock.
        executor->post([this, id, pending, delay, fire = std::move(fire)]() mutable {
            auto executor = pending->executor.lock();
            // The executor went, or the timer was cancelled, before this job ran: no timer is
            // created.
            if (!executor || pending->done.load())
                return;
            auto expired = [this, id, pending, fire = std::move(fire)] {
                forget(id);
                // deleteLater, not delete, because this runs inside the timer's own signal.
                if (pending->timer)
                    pending->timer->deleteLater();
                // Whichever of expiry and cancelTimer sets done first wins; fire runs only if
                // expiry did.
                if (!pending->done.exchange(true))
                    fire();
            };
            if (pending->suspended == SuspendedTime::counted) {
                pending->timer = new BootTimeTimer(delay, executor->context(), std::move(expired));
            } else {
                auto *timer = new QTimer(executor->context());
                timer->setSingleShot(true);
                timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(timer, &QTimer::timeout, timer, std::move(expired));
                timer->start(qtInterval(delay));
                pending->timer = timer;
            }
        });
        return id;
    }

    void forget(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        m_pending.remove(id);
    }

    QElapsedTimer m_elapsed;
    std::atomic<std::uint64_t> m_nextId{1};
    std::mutex m_mutex;
    QHash<std::uint64_t, std::shared_ptr<Pending>> m_pending;
};

} // namespace

Clock &Clock::system()
{
    // Allocated and never deleted, so timer jobs still queued during static teardown see a live
    // clock.
    static auto *clock = new SystemClock();
    return *clock;
}

Clock::Duration secondsDuration(std::uint64_t seconds)
{
    // About 9'223'372'036 seconds; anything more saturates to Duration::max() rather than wrapping
    // negative.
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<Clock::Duration::rep>::max()) / 1'000'000'000ULL;
    if (seconds > limit)
        return Clock::Duration::max();
    return Clock::Duration(Clock::Duration::rep(seconds) * 1'000'000'000LL);
}

QCoro::Task<void> sleepFor(Clock &clock, Clock::Duration duration, CancellationToken token, SuspendedTime suspended)
{
    // Checked first so no timer is started for a token that is already cancelled.
    throwIfCancelled(token);
    Waiter<void> done;
    auto wake = [done] { done.resume(); };
    const auto id = suspended == SuspendedTime::counted
        ? clock.startTimerCountingSuspend(duration, Executor::here(), std::move(wake))
        : clock.startTimer(duration, Executor::here(), std::move(wake));
    // Removed when the coroutine ends; a cancel arriving after the timer fired finds the id gone,
    // which cancelTimer ignores.
    OnCancel onCancel(token, [&clock, id, done] {
        clock.cancelTimer(id);
        done.fail(CancelledError());
    });
    co_await done;
}

} // namespace Velmo
