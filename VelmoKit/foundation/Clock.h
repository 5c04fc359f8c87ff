// The injectable clock and timer service. Every timeout in the program sleeps on a Clock,
// so tests drive them in virtual time (ManualClock in tests/support) instead of sleeping.
// Timers count only the time the computer is awake, unless started to count suspended
// time too: waits on something outside the computer, such as a browser sign-in.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Executor.h"

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Velmo {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    // Monotonic time since an arbitrary origin.
    virtual Duration monotonicNow() const = 0;
    // Wall-clock time (stored timestamps, token expiry).
    virtual QDateTime now() const = 0;

    // Runs `fire` on `executor` after `delay` unless cancelled first. Returns a timer id.
    virtual std::uint64_t startTimer(Duration delay, std::shared_ptr<Executor> executor, std::function<void()> fire) = 0;
    // Like startTimer, but the delay also counts time the computer spends suspended.
    virtual std::uint64_t startTimerCountingSuspend(Duration delay, std::shared_ptr<Executor> executor,
                                                    std::function<void()> fire) = 0;
    // Cancels a timer of either kind that has not fired; unknown or fired ids are ignored.
    virtual void cancelTimer(std::uint64_t id) = 0;

    // The real clock.
    static Clock &system();
};

enum class SuspendedTime { paused, counted };

// Sleeps `duration` on `clock`; ends with CancelledError as soon as `token` is cancelled
// (at once if it already is). Time the computer spends suspended counts only when asked.
QCoro::Task<void> sleepFor(Clock &clock, Clock::Duration duration, CancellationToken token,
                           SuspendedTime suspended = SuspendedTime::paused);

// Seconds to nanoseconds, saturating instead of overflowing.
Clock::Duration secondsDuration(std::uint64_t seconds);

} // namespace Velmo
