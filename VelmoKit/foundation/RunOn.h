// Runs one operation of an executor-bound object (a recogniser client, say) on that
// object's executor and hands the outcome back to the caller's executor. Cancelling the
// caller cancels the operation, and the caller resumes only once the operation has ended.
#pragma once

#include "foundation/Task.h"

namespace Velmo {

template<class Fn, class T = detail::TaskResultOf<Fn>>
QCoro::Task<ValueOf<T>> runOn(std::shared_ptr<Executor> executor, CancellationToken token, Fn operation)
{
    co_return co_await awaitTask(spawnTask(executor, std::move(operation)), token);
}

} // namespace Velmo
