// A coroutine whose executor goes while it is suspended, and a task whose executor goes
// before it starts: neither may be lost. The first unwinds with CancelledError (its frame
// and everything it holds released), the second ends cancelled, and whoever awaits either
// hears of it instead of waiting forever.
#include "foundation/Task.h"
#include "support/EventLoop.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Something a coroutine frame holds; records its release.
struct Held {
    std::atomic<bool> *released;
    ~Held() { *released = true; }
};

// A worker executor about to go. hold() blocks it in a job that then owns its only
// reference, so that work posted meanwhile is still queued when release() lets the job
// end and the executor is destroyed (on its own thread, right after that job).
class DyingExecutor {
public:
    ~DyingExecutor() { release(); }

    std::shared_ptr<Executor> executor() const { return m_weak.lock(); }
    void hold()
    {
        auto executor = std::move(m_executor);
        executor->post([flags = m_flags, keep = executor]() mutable {
            flags->blocking = true;
            while (!flags->released)
                QThread::yieldCurrentThread();
            keep.reset();
        });
        executor.reset();
        EXPECT_TRUE(waitUntil([this] { return m_flags->blocking.load(); }));
    }
    void release() { m_flags->released = true; }
    bool isGone() const { return m_weak.expired(); }

private:
    struct Flags {
        std::atomic<bool> blocking = false;
        std::atomic<bool> released = false;
    };
    std::shared_ptr<Executor> m_executor = Executor::create("Velmo.Test.Dying");
    std::weak_ptr<Executor> m_weak = m_executor;
    std::shared_ptr<Flags> m_flags = std::make_shared<Flags>();
};

} // namespace

TEST(DroppedResumption, ACoroutineWhoseExecutorWentUnwindsWithCancellation)
{
    // When the resumption is posted: after the executor has gone, or while it is going
    // (queued behind the job that drops its last reference).
    for (const bool queuedWhileGoing : {false, true}) {
        SCOPED_TRACE(queuedWhileGoing ? "queued while going" : "posted after it went");
        DyingExecutor dying;
        std::atomic<bool> suspended = false, ranOnAfterTheAwait = false, released = false;
        std::atomic<QThread *> unwoundOn = nullptr;
        Waiter<int> waiter;
        auto task = spawnTask(dying.executor(), [&](CancellationToken) -> QCoro::Task<int> {
            Held held{&released};
            suspended = true;
            try {
                co_await waiter;
            } catch (const CancelledError &) {
                unwoundOn = QThread::currentThread();
                throw;
            }
            ranOnAfterTheAwait = true;
            co_return 1;
        });
        ASSERT_TRUE(waitUntil([&] { return suspended.load(); }));
        dying.hold();
        if (queuedWhileGoing) {
            waiter.resume(7);
            dying.release();
        } else {
            dying.release();
            ASSERT_TRUE(waitUntil([&] { return dying.isGone(); }));
            waiter.resume(7);
        }
        auto outcome = finish(task);
        EXPECT_TRUE(isCancellation(outcome.error()));
        EXPECT_TRUE(released.load());
        EXPECT_FALSE(ranOnAfterTheAwait.load());
        EXPECT_EQ(unwoundOn.load(), Executor::background()->thread());
    }
}

TEST(DroppedResumption, ATaskWhoseExecutorGoesBeforeItStartsEndsCancelledForItsCaller)
{
    DyingExecutor dying;
    dying.hold();
    std::atomic<bool> started = false, released = false;
    auto queued = spawnTask(dying.executor(), [&, held = std::make_shared<Held>(Held{&released})](CancellationToken) -> QCoro::Task<void> {
        started = true;
        co_return;
    });
    auto caller = start([queued](CancellationToken token) -> QCoro::Task<void> { co_await awaitTask(queued, token); });
    settle();
    // Giving up does not help the caller while the task never runs: only the executor's
    // end can answer it.
    caller.cancel();
    settle();
    dying.release();
    auto outcome = finish(caller);
    EXPECT_TRUE(isCancellation(outcome.error()));
    EXPECT_TRUE(isCancellation(queued.outcome().error()));
    EXPECT_FALSE(started.load());
    EXPECT_TRUE(released.load());
}
