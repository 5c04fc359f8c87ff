// Runs a function on a serial executor and blocks the calling thread until it has run,
// returning its value or rethrowing its exception. For the few places where one worker
// thread must wait for another (capture set-up waiting for route preparation); never call
// it from the main thread towards an executor that may wait for the main thread.
#pragma once

#include "foundation/Executor.h"

#include <exception>
#include <future>
#include <optional>
#include <type_traits>

namespace Velmo {

template<class Fn>
auto runBlocking(Executor &executor, Fn fn) -> std::invoke_result_t<Fn>
{
    using Result = std::invoke_result_t<Fn>;
    if (executor.isCurrent())
        return fn();
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    std::optional<Stored> result;
    std::exception_ptr failure;
    std::promise<void> ran;
    auto future = ran.get_future();
    executor.post([&] {
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
                result.emplace(true);
            } else {
                result.emplace(fn());
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Only once the handler has let go of the exception: this thread must not touch its
        // reference count while the caller may already be freeing it.
        ran.set_value();
    });
    future.get();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

} // namespace Velmo
