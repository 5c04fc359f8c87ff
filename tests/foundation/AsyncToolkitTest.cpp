/*
 * Tests the async toolkit: cancellation tokens and callbacks, executor threads, sleeps on a
 * ManualClock, awaiting a shared task, spawned tasks, and raceBoth. Tasks are driven with the
 * support helpers start, settle and finish. Virtual time moves only when the test calls advance,
 * so every deadline is hit exactly.
 */
#include "foundation/Race.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

TEST(Cancellation, CallbackOnAlreadyCancelledTokenRunsAtOnce)
{
    CancellationSource source;
    source.request_stop();
    bool ran = false;
    // The token is already stopped when the callback is registered, so the callback runs inside
    // the OnCancel constructor.
    OnCancel callback(source.get_token(), [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Cancellation, CancelledErrorIsNotAVelmoError)
{
    auto error = std::make_exception_ptr(CancelledError());
    EXPECT_TRUE(isCancellation(error));
    // isCancellation tells CancelledError apart from ordinary VelmoError failures.
    EXPECT_FALSE(isCancellation(std::make_exception_ptr(VelmoError::asrFailed("x"))));
}

TEST(Executor, JobsRunOnItsThreadInOrderAndCompletionsComeBackByPosting)
{
    auto worker = Executor::create("Velmo.Test.Worker");
    std::vector<int> order;
    std::mutex mutex;
    QThread *seen = nullptr;
    for (int i = 0; i < 5; ++i)
        worker->post([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            seen = QThread::currentThread();
        });
    ASSERT_TRUE(waitUntil([&] { std::lock_guard lock(mutex); return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen, worker->thread());
    EXPECT_EQ(worker->thread()->objectName(), "Velmo.Test.Worker");

    // A task on the worker that awaits a waiter completed from the main thread resumes on
    // the worker, not inline on the main thread.
    Waiter<int> waiter;
    QThread *resumedOn = nullptr;
    auto task = spawnTask(worker, [&](CancellationToken) -> QCoro::Task<int> {
        int value = co_await waiter;
        resumedOn = QThread::currentThread();
        co_return value + 1;
    });
    // Lets the task reach its co_await before the main thread resumes the waiter.
    settle();
    waiter.resume(41);
    // The task returns the resumed 41 plus one.
    EXPECT_EQ(finish(task).take(), 42);
    EXPECT_EQ(resumedOn, worker->thread());
}

TEST(Sleep, EndsOnlyWhenVirtualTimeReachesTheDeadline)
{
    ManualClock clock;
    auto task = start([&](CancellationToken token) -> QCoro::Task<void> { co_await sleepFor(clock, 10s, token); });
    settle();
    // 9999 ms is one millisecond short of the 10 s deadline; the following 1 ms reaches it
    // exactly.
    clock.advance(9999ms);
    EXPECT_FALSE(task.isFinished());
    clock.advance(1ms);
    settle();
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(task.outcome().isSuccess());
}

TEST(Sleep, CancellationEndsItAtOnceAndRemovesTheTimer)
{
    ManualClock clock;
    auto task = start([&](CancellationToken token) -> QCoro::Task<void> { co_await sleepFor(clock, 300s, token); });
    settle();
    // The pending sleep holds exactly one timer; the count of 0 after cancelling shows that the
    // timer was removed, not merely ignored.
    EXPECT_EQ(clock.pendingTimers(), 1);
    task.cancel();
    EXPECT_TRUE(isCancellation(finish(task).error()));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(SharedTask, OneCancelledWaiterCancelsTheWorkAndBothGetItsOutcome)
{
    ManualClock clock;
    auto shared = start([&](CancellationToken token) -> QCoro::Task<int> {
        co_await sleepFor(clock, 5s, token);
        co_return 7;
    });
    auto waiterA = start([shared](CancellationToken token) -> QCoro::Task<int> { co_return co_await awaitTask(shared, token); });
    auto waiterB = start([shared](CancellationToken token) -> QCoro::Task<int> { co_return co_await awaitTask(shared, token); });
    settle();
    // Only waiterA is cancelled; waiterB is never cancelled itself, yet it must still receive the
    // shared task's cancellation.
    waiterA.cancel();
    EXPECT_TRUE(isCancellation(finish(waiterA).error()));
    EXPECT_TRUE(isCancellation(finish(waiterB).error()));
    EXPECT_TRUE(shared.isCancelled());
}

TEST(SharedTask, AwaitingAFinishedTaskYieldsItsValueAtOnce)
{
    auto done = start([](CancellationToken) -> QCoro::Task<int> { co_return 3; });
    // Finished first, so awaitTask meets an already completed task.
    finish(done);
    auto waiter = start([done](CancellationToken token) -> QCoro::Task<int> { co_return co_await awaitTask(done, token); });
    EXPECT_EQ(finish(waiter).take(), 3);
}

TEST(SpawnTask, IsNotCancelledWithItsCaller)
{
    TaskHandle<int> inner;
    auto outer = start([&](CancellationToken) -> QCoro::Task<void> {
        inner = spawnTask(Executor::main(), [](CancellationToken token) -> QCoro::Task<int> {
            // Yields 1 only if its own token was never stopped, which shows that cancelling outer
            // did not reach it.
            co_return token.stop_requested() ? 0 : 1;
        });
        co_return;
    });
    outer.cancel();
    finish(outer);
    EXPECT_EQ(finish(inner).take(), 1);
}

namespace {
// A side of a race: sleeps `after`, then yields `value` or throws.
auto side(ManualClock &clock, std::chrono::seconds after, int value, bool *ended, bool fails = false)
{
    return [&clock, after, value, ended, fails](CancellationToken token) -> QCoro::Task<int> {
        // The destructor runs when the coroutine frame is destroyed, whether the side returned,
        // threw or was cancelled, so *ended marks that the side has ended.
        struct Mark {
            bool *ended;
            ~Mark() { *ended = true; }
        } mark{ended};
        co_await sleepFor(clock, after, token);
        if (fails)
            throw VelmoError::asrFailed("side failed");
        co_return value;
    };
}
} // namespace

TEST(Race, FirstOutcomeWinsAndTheLoserHasEndedBeforeTheCallReturns)
{
    struct Case {
        const char *name;
        int firstAfter, secondAfter;
        bool firstFails;
        int expected; // 0 = VelmoError expected
    };
    // In "second value wins" the first side sleeps 3 s and the second 2 s, so the second side's 2
    // comes first. In "first error wins" the first side throws at 1 s, before the second yields at
    // 2 s.
    const Case cases[] = {
        {"first value wins", 1, 2, false, 1},
        {"second value wins", 3, 2, false, 2},
        {"first error wins", 1, 2, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        bool firstEnded = false, secondEnded = false, loserEndedAtReturn = false;
        auto task = start([&](CancellationToken token) -> QCoro::Task<int> {
            int v = co_await raceBoth(token, side(clock, std::chrono::seconds(c.firstAfter), 1, &firstEnded, c.firstFails),
                                      side(clock, std::chrono::seconds(c.secondAfter), 2, &secondEnded));
            // Read right after raceBoth returns, inside the racing coroutine, so it shows whether
            // the losing side had already ended by then.
            loserEndedAtReturn = firstEnded && secondEnded;
            co_return v;
        });
        settle();
        // 10 s passes every side's deadline, so both sides get to run out.
        clock.advance(10s);
        auto outcome = finish(task);
        if (c.expected) {
            EXPECT_EQ(outcome.take(), c.expected);
        } else {
            EXPECT_THROW(outcome.take(), VelmoError);
        }
        EXPECT_TRUE(firstEnded && secondEnded);
        EXPECT_EQ(clock.pendingTimers(), 0);
        if (c.expected)
            EXPECT_TRUE(loserEndedAtReturn);
    }
}

TEST(Race, CancellingTheCallerCancelsBothChildren)
{
    ManualClock clock;
    bool firstEnded = false, secondEnded = false;
    auto task = start([&](CancellationToken token) -> QCoro::Task<int> {
        co_return co_await raceBoth(token, side(clock, 5s, 1, &firstEnded), side(clock, 6s, 2, &secondEnded));
    });
    settle();
    // Cancelled before either side's deadline (5 s, 6 s), since the clock is never advanced.
    task.cancel();
    EXPECT_TRUE(isCancellation(finish(task).error()));
    EXPECT_TRUE(firstEnded && secondEnded);
}
