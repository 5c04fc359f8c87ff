// Runs a function on a serial executor and blocks the calling thread until it has run,
// returning its value or rethrowing its exception. For the few places where one worker
// thread must wait for another (capture set-up waiting for route preparation); never call
// it from the main thread towards an executor that may wait for the main thread.
#pragma once

#include "foundation/Executor.h"

#include <future>
#include <type_traits>

namespace Velmo {

template<class Fn>
auto runBlocking(Executor &executor, Fn fn) -> std::invoke_result_t<Fn>
{
    using Result = std::invoke_result_t<Fn>;
    if (executor.isCurrent())
        return fn();
    std::promise<Result> promise;
    auto future = promise.get_future();
    executor.post([&promise, &fn] {
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
                promise.set_value();
            } else {
                promise.set_value(fn());
            }
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    });
    return future.get();
}

} // namespace Velmo
