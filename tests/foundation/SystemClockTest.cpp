// The real clock's timers that count suspended time, in real time with short delays: the
// tests wait for the timer's own event, never a fixed sleep.
#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "support/EventLoop.h"
#include "support/TimerEventCounter.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

TEST(SystemClock, ATimerCountingSuspendFiresOnItsExecutorsThreadNotBeforeItsDelay)
{
    Clock &clock = Clock::system();
    auto worker = Executor::create("Velmo.Test.BootTimer");
    std::atomic_bool fired = false;
    std::atomic_bool onWorker = false;
    std::atomic<Clock::Duration::rep> firedAt = 0;
    const auto startedAt = clock.monotonicNow();
    clock.startTimerCountingSuspend(30ms, worker, [&] {
        onWorker = QThread::currentThread() == worker->thread();
        firedAt = clock.monotonicNow().count();
        fired = true;
    });
    ASSERT_TRUE(waitUntil([&] { return fired.load(); }));
    EXPECT_TRUE(onWorker);
    EXPECT_GE(Clock::Duration(firedAt.load()) - startedAt, 30ms);
}

TEST(SystemClock, ACancelledTimerCountingSuspendNeverFires)
{
    Clock &clock = Clock::system();
    int cancelledFired = 0;
    bool laterFired = false;
    // One cancelled before its executor has armed it, one after.
    const auto cancelledAtOnce = clock.startTimerCountingSuspend(5ms, Executor::main(), [&] { ++cancelledFired; });
    clock.cancelTimer(cancelledAtOnce);
    const auto cancelledArmed = clock.startTimerCountingSuspend(5ms, Executor::main(), [&] { ++cancelledFired; });
    // Posted work only: the arming job runs, but the timer's expiry (a socket notifier)
    // cannot be delivered before the cancel, however slow the machine.
    QCoreApplication::sendPostedEvents();
    clock.cancelTimer(cancelledArmed);
    // A later timer: once it has fired, the cancelled ones' time has long passed.
    clock.startTimerCountingSuspend(40ms, Executor::main(), [&] { laterFired = true; });
    ASSERT_TRUE(waitUntil([&] { return laterFired; }));
    settle();
    EXPECT_EQ(cancelledFired, 0);
    clock.cancelTimer(cancelledArmed); // cancelling again, or after the end, is harmless
}

TEST(SystemClock, SleepCountingSuspendEndsAfterItsDelayAndCancellationEndsItAtOnce)
{
    Clock &clock = Clock::system();
    auto sleeps = start([&](CancellationToken token) -> QCoro::Task<void> {
        co_await sleepFor(clock, 20ms, token, SuspendedTime::counted);
    });
    EXPECT_TRUE(finish(sleeps).isSuccess());

    auto cancelled = start([&](CancellationToken token) -> QCoro::Task<void> {
        co_await sleepFor(clock, 300s, token, SuspendedTime::counted);
    });
    settle();
    cancelled.cancel();
    EXPECT_TRUE(isCancellation(finish(cancelled).error()));
}

// A recogniser starts a timeout for every packet and cancels it once the packet is sent:
// a cancelled timer must stop, not wake its thread for nothing when its time comes.
TEST(SystemClock, ACancelledTimerNoLongerWakesItsThread)
{
    Clock &clock = Clock::system();
    for (const bool fromAnotherThread : {false, true}) {
        SCOPED_TRACE(fromAnotherThread ? "cancelled from another thread" : "cancelled on its own thread");
        TimerEventCounter timers;
        bool cancelledFired = false;
        const auto cancelled = clock.startTimer(20ms, Executor::main(), [&] { cancelledFired = true; });
        QCoreApplication::sendPostedEvents(); // armed on its executor
        if (fromAnotherThread)
            std::thread([&] { clock.cancelTimer(cancelled); }).join();
        else
            clock.cancelTimer(cancelled);
        // Once a later timer has fired, the cancelled one's time has long passed: the later
        // one's expiry is the only timer event the main thread may have seen.
        bool laterFired = false;
        clock.startTimer(80ms, Executor::main(), [&] { laterFired = true; });
        ASSERT_TRUE(waitUntil([&] { return laterFired; }));
        EXPECT_FALSE(cancelledFired);
        EXPECT_EQ(timers.count, 1);
    }
}
