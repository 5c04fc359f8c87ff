// Runs reads of another application's accessibility tree where a slow or hung application
// cannot stall the caller: on a worker executor, each awaited for at most a bound on the
// clock. A read that overruns its bound goes on in the background and its result is
// dropped; reads queued behind it wait their own bound. Without a worker the reads run
// inline, at once (the in-process tree models of the tests answer at once).
//
// The destructor waits for a read still running: the reads use objects (the tree) that
// the owner may destroy next. Every read is bounded by the tree's own call budget.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"
#include "foundation/Waiter.h"

#include <QCoroTask>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Velmo {

class TreeReader {
public:
    TreeReader(std::shared_ptr<Executor> worker, Clock &clock)
        : m_worker(std::move(worker))
        , m_clock(clock)
    {
    }
    ~TreeReader()
    {
        std::unique_lock lock(m_running->mutex);
        m_running->idle.wait(lock, [this] { return m_running->count == 0; });
    }
    TreeReader(const TreeReader &) = delete;
    TreeReader &operator=(const TreeReader &) = delete;

    bool isOffThread() const { return m_worker != nullptr; }

    // `read`'s result, or none when it took longer than `bound`; a result that comes after
    // the bound then goes to `late`, on the caller's executor.
    template<class T>
    QCoro::Task<std::optional<T>> read(Clock::Duration bound, CancellationToken token, std::function<T()> read,
                                       std::function<void(T)> late = {})
    {
        if (!m_worker)
            co_return read();
        Waiter<std::optional<T>> done;
        {
            std::lock_guard lock(m_running->mutex);
            ++m_running->count;
        }
        const auto finished = [running = m_running] {
            std::lock_guard lock(running->mutex);
            if (--running->count == 0)
                running->idle.notify_all();
        };
        m_worker->post(
            [done, read = std::move(read), finished, late = std::move(late), caller = Executor::here()] {
                T result = read();
                if (!done.resume(result) && late)
                    caller->post([late, result = std::move(result)] { late(result); });
                finished();
            },
            [done, finished] {
                done.resume(std::nullopt);
                finished();
            });
        const std::uint64_t timer = m_clock.startTimer(bound, Executor::here(), [done] { done.resume(std::nullopt); });
        std::optional<T> result;
        try {
            OnCancel cancel(token, [done] { done.fail(CancelledError()); });
            result = co_await done;
        } catch (...) {
            m_clock.cancelTimer(timer);
            throw;
        }
        m_clock.cancelTimer(timer);
        co_return result;
    }

private:
    struct Running {
        std::mutex mutex;
        std::condition_variable idle;
        int count = 0;
    };

    std::shared_ptr<Executor> m_worker;
    Clock &m_clock;
    std::shared_ptr<Running> m_running = std::make_shared<Running>();
};

} // namespace Velmo
