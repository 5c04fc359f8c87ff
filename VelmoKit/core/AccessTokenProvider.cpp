/*
 * Runs each AccessTokenProvider call as a task on the main executor and awaits it under the
 * caller's cancellation token. The lambdas capture the provider by reference, so it must outlive
 * the spawned task.
 */
#include "core/AccessTokenProvider.h"

#include "foundation/Task.h"

namespace Velmo {

QCoro::Task<std::optional<QString>> accessTokenOnMain(AccessTokenProvider &provider, CancellationToken token)
{
    auto task = spawnTask(Executor::main(), [&provider](CancellationToken inner) { return provider.accessToken(inner); });
    co_return co_await awaitTask(task, token);
}

QCoro::Task<std::optional<QString>> refreshSessionOnMain(AccessTokenProvider &provider, CancellationToken token)
{
    auto task = spawnTask(Executor::main(), [&provider](CancellationToken inner) { return provider.refreshSession(inner); });
    co_return co_await awaitTask(task, token);
}

} // namespace Velmo
