#include "foundation/Clock.h"

#include "foundation/Waiter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <limits>
#include <mutex>

namespace Velmo {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }

    Duration monotonicNow() const override { return Duration(m_elapsed.nsecsElapsed()); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    std::uint64_t startTimer(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire) override
    {
        const std::uint64_t id = m_nextId.fetch_add(1);
        auto cancelled = std::make_shared<std::atomic_bool>(false);
        {
            std::lock_guard lock(m_mutex);
            m_cancelled.insert(id, cancelled);
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        const int interval = int(std::min<long long>(ms, std::numeric_limits<int>::max()));
        std::weak_ptr<Executor> weakExecutor = executor;
        executor->post([this, id, cancelled, interval, weakExecutor, fire = std::move(fire)]() mutable {
            auto executor = weakExecutor.lock();
            if (!executor || cancelled->load())
                return;
            QTimer::singleShot(interval, Qt::PreciseTimer, executor->context(), [this, id, cancelled, fire = std::move(fire)] {
                forget(id);
                if (!cancelled->exchange(true))
                    fire();
            });
        });
        return id;
    }

    void cancelTimer(std::uint64_t id) override
    {
        std::shared_ptr<std::atomic_bool> cancelled;
        {
            std::lock_guard lock(m_mutex);
            cancelled = m_cancelled.take(id);
        }
        if (cancelled)
            cancelled->store(true);
    }

private:
    void forget(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.remove(id);
    }

    QElapsedTimer m_elapsed;
    std::atomic<std::uint64_t> m_nextId{1};
    std::mutex m_mutex;
    QHash<std::uint64_t, std::shared_ptr<std::atomic_bool>> m_cancelled;
};

} // namespace

Clock &Clock::system()
{
    static auto *clock = new SystemClock();
    return *clock;
}

Clock::Duration secondsDuration(std::uint64_t seconds)
{
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<Clock::Duration::rep>::max()) / 1'000'000'000ULL;
    if (seconds > limit)
        return Clock::Duration::max();
    return Clock::Duration(Clock::Duration::rep(seconds) * 1'000'000'000LL);
}

QCoro::Task<void> sleepFor(Clock &clock, Clock::Duration duration, CancellationToken token)
{
    throwIfCancelled(token);
    Waiter<void> done;
    const auto id = clock.startTimer(duration, Executor::here(), [done] { done.resume(); });
    OnCancel onCancel(token, [&clock, id, done] {
        clock.cancelTimer(id);
        done.fail(CancelledError());
    });
    co_await done;
}

} // namespace Velmo
