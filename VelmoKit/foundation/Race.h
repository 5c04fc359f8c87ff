// Races: two child tasks run concurrently on the calling executor; the first outcome
// (value or error) wins, the other child is cancelled, and the call returns only after
// both children have ended. Cancelling `token` cancels both children; the call then ends
// with whichever outcome comes first (normally a CancelledError).
#pragma once

#include "foundation/Task.h"

namespace Velmo {

template<class First, class Second, class T = detail::TaskResultOf<First>>
QCoro::Task<ValueOf<T>> raceBoth(CancellationToken token, First first, Second second)
{
    static_assert(std::is_same_v<T, detail::TaskResultOf<Second>>, "both sides of a race yield one type");
    auto executor = Executor::here();
    Waiter<int> winner;
    auto a = spawnTask(executor, std::move(first));
    auto b = spawnTask(executor, std::move(second));
    a.onFinished([winner] { winner.resume(0); });
    b.onFinished([winner] { winner.resume(1); });

    const int index = co_await [&]() -> QCoro::Task<int> {
        OnCancel cancelBoth(token, [a, b] {
            a.cancel();
            b.cancel();
        });
        co_return co_await winner;
    }();

    a.cancel();
    b.cancel();
    co_await a.settled();
    co_await b.settled();
    auto outcome = (index == 0 ? a : b).outcome();
    co_return outcome.take();
}

} // namespace Velmo
