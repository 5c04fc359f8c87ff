#include "session/VoiceSessionLifecycle.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using Phase = VoiceSessionLifecycle::Phase;

namespace {

// Starts the one waiter on the main thread.
TaskHandle<void> waitOn(VoiceSessionLifecycle &lifecycle)
{
    return start([&lifecycle](CancellationToken) { return lifecycle.waitForRelease(); });
}

} // namespace

TEST(VoiceSessionLifecycle, EachSessionHasItsOwnIdentityAndStartsAtStarting)
{
    const QDateTime pressedAt(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    VoiceSessionLifecycle first(pressedAt);
    VoiceSessionLifecycle second(pressedAt);
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.id.isNull());
    EXPECT_EQ(first.startedAt, pressedAt);
    EXPECT_EQ(first.phase(), Phase::starting);
}

// The waiter wakes once, by a posted call: never inside acceptRelease or markTerminal, and
// a markTerminal after the release wakes nothing more.
TEST(VoiceSessionLifecycle, TheWaiterWakesExactlyOnceAndNeverInline)
{
    for (const bool byRelease : {true, false}) {
        SCOPED_TRACE(byRelease ? "released" : "ended");
        VoiceSessionLifecycle lifecycle(QDateTime::currentDateTimeUtc());
        lifecycle.beginRecording();
        int wakeUps = 0;
        auto waiting = start([&](CancellationToken) -> QCoro::Task<void> {
            co_await lifecycle.waitForRelease();
            ++wakeUps;
        });
        settle();
        ASSERT_FALSE(waiting.isFinished());

        if (byRelease)
            EXPECT_TRUE(lifecycle.acceptRelease());
        else
            lifecycle.markTerminal();
        EXPECT_EQ(wakeUps, 0) << "resumed inline";
        lifecycle.markTerminal();
        EXPECT_FALSE(lifecycle.acceptRelease());
        settle();
        EXPECT_EQ(wakeUps, 1);
        EXPECT_TRUE(waiting.isFinished());
        EXPECT_EQ(lifecycle.phase(), Phase::terminal);
    }
}

// A quick tap: the release comes before the recogniser is ready and before anyone waits.
TEST(VoiceSessionLifecycle, AReleaseBeforeRecordingKeepsItsPhaseAndTheWaitReturnsAtOnce)
{
    VoiceSessionLifecycle lifecycle(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(lifecycle.acceptRelease());
    EXPECT_FALSE(lifecycle.acceptRelease()) << "a second release counts";
    lifecycle.beginRecording();
    EXPECT_EQ(lifecycle.phase(), Phase::releaseAccepted);

    auto waiting = waitOn(lifecycle);
    settle();
    EXPECT_TRUE(waiting.isFinished());
    lifecycle.beginFinalizing();
    EXPECT_EQ(lifecycle.phase(), Phase::finalizing);
    EXPECT_FALSE(lifecycle.acceptRelease());
}

// Cancelling the waiting task does not end the wait: only the release or the end does.
TEST(VoiceSessionLifecycle, CancellingTheWaitingTaskLeavesItWaitingUntilTheSessionEnds)
{
    VoiceSessionLifecycle lifecycle(QDateTime::currentDateTimeUtc());
    auto waiting = waitOn(lifecycle);
    settle();
    waiting.cancel();
    settle();
    EXPECT_FALSE(waiting.isFinished());
    lifecycle.markTerminal();
    EXPECT_EQ(finish(waiting).error(), nullptr);
    EXPECT_FALSE(lifecycle.acceptRelease());
    lifecycle.beginRecording();
    lifecycle.beginFinalizing();
    EXPECT_EQ(lifecycle.phase(), Phase::terminal) << "terminal is final";
}
