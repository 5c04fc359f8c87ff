// Tasks of the async toolkit.
//
//   spawnTask(executor, fn)   starts fn(token) at once, detached, as a coroutine bound to
//                             `executor` (background executor when none is given). The
//                             task is not a child of the caller: cancelling the caller does
//                             not reach it. Returns a TaskHandle. A task whose executor
//                             goes before it starts never runs and ends with CancelledError.
//   TaskHandle<T>             shared handle: cancel(), isFinished(), and any number of
//                             awaiters. Dropping it neither cancels nor waits.
//   awaitTask(handle, token)  waits for the task and yields its value or rethrows its error;
//                             cancelling `token` cancels the awaited task (for a shared task:
//                             for all its waiters, who all get its outcome).
//
// Coroutines are QCoro::Task<T>; every await that can suspend takes a CancellationToken
// and ends with CancelledError when cancelled (see Cancellation.h). Awaiting coroutines
// always resume on the executor they were running on (see Waiter.h).
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Executor.h"
#include "foundation/Waiter.h"

#include <QCoroTask>

#include <concepts>
#include <type_traits>

namespace Velmo {

template<class T>
class TaskHandle {
public:
    using Value = ValueOf<T>;

    TaskHandle() = default;

    bool isValid() const { return m_state != nullptr; }
    void cancel() const
    {
        if (m_state)
            m_state->source.request_stop();
    }
    bool isCancelled() const { return m_state && m_state->source.stop_requested(); }
    bool isFinished() const { return m_state && m_state->completion->isComplete(); }

    // Awaits the end without forwarding any cancellation; yields the value or rethrows.
    auto join() const { return detail::CompletionAwaiter<T>{m_state->completion, false}; }
    // Awaits the end and never throws (the outcome is dropped).
    QCoro::Task<void> settled() const
    {
        auto completion = m_state->completion;
        Waiter<void> done;
        completion->onComplete([done] { done.resume(); });
        co_await done;
    }
    // Runs `callback` when the task ends (inline if it already has).
    void onFinished(std::function<void()> callback) const { m_state->completion->onComplete(std::move(callback)); }
    // The outcome of a finished task.
    Outcome<T> outcome() const { return m_state->completion->outcome(); }

    bool operator==(const TaskHandle &other) const { return m_state == other.m_state; }

    struct State {
        CancellationSource source;
        std::shared_ptr<detail::CompletionState<T>> completion = std::make_shared<detail::CompletionState<T>>();
    };
    explicit TaskHandle(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

private:
    std::shared_ptr<State> m_state;
};

namespace detail {

// A fire-and-forget coroutine that destroys itself when it ends.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

template<class T, class Fn>
Detached runTask(std::shared_ptr<typename TaskHandle<T>::State> state, Fn fn)
{
    std::optional<Outcome<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await fn(state->source.get_token());
            outcome.emplace(Outcome<T>::success(Unit{}));
        } else {
            outcome.emplace(Outcome<T>::success(co_await fn(state->source.get_token())));
        }
    } catch (...) {
        outcome.emplace(Outcome<T>::failure(std::current_exception()));
    }
    state->completion->complete(std::move(*outcome));
}

template<class Fn>
using TaskResultOf = typename std::invoke_result_t<Fn, CancellationToken>::value_type;

} // namespace detail

template<class Fn, class T = detail::TaskResultOf<Fn>>
TaskHandle<T> spawnTask(const std::shared_ptr<Executor> &executor, Fn fn)
{
    auto state = std::make_shared<typename TaskHandle<T>::State>();
    executor->post([state, fn = std::move(fn)]() mutable { detail::runTask<T>(state, std::move(fn)); },
                   [state] { state->completion->complete(Outcome<T>::failure(std::make_exception_ptr(CancelledError()))); });
    return TaskHandle<T>(state);
}

template<class Fn, class T = detail::TaskResultOf<Fn>>
TaskHandle<T> spawnTask(Fn fn)
{
    return spawnTask(Executor::background(), std::move(fn));
}

template<class T>
QCoro::Task<ValueOf<T>> awaitTask(TaskHandle<T> task, CancellationToken token)
{
    OnCancel forward(token, [task] { task.cancel(); });
    co_return co_await task.join();
}

} // namespace Velmo
