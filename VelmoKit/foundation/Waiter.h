// One-shot completions ("waiters"). A Waiter is completed at most once, from any thread:
// whoever completes it first wins, later attempts return false. Coroutines awaiting it
// resume on the executor they were running on, by posting, never inline; one whose
// executor has gone meanwhile ends with CancelledError instead (see resumeOn()).
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Executor.h"
#include "foundation/Outcome.h"

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Velmo {

namespace detail {

// Shared state of a completion that any number of coroutines and callbacks may wait for.
template<class T>
class CompletionState {
public:
    using Value = ValueOf<T>;

    bool complete(Outcome<T> outcome)
    {
        std::vector<Resumption> resumptions;
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(m_mutex);
            if (m_outcome)
                return false;
            m_outcome.emplace(std::move(outcome));
            resumptions.swap(m_resumptions);
            callbacks.swap(m_callbacks);
        }
        for (auto &r : resumptions)
            resumeOn(r.executor, r.handle, r.orphaned);
        for (auto &callback : callbacks)
            callback();
        return true;
    }

    bool isComplete() const
    {
        std::lock_guard lock(m_mutex);
        return m_outcome.has_value();
    }

    // Runs `callback` once complete: at once (inline) if already complete, otherwise on the
    // completing thread.
    void onComplete(std::function<void()> callback)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_outcome) {
                m_callbacks.push_back(std::move(callback));
                return;
            }
        }
        callback();
    }

    // Registers a coroutine; false when already complete (the caller continues at once).
    // `*orphaned` is set if the coroutine's executor is gone when it is resumed.
    bool suspend(std::coroutine_handle<> handle, bool *orphaned)
    {
        std::lock_guard lock(m_mutex);
        if (m_outcome)
            return false;
        m_resumptions.push_back({Executor::here(), handle, orphaned});
        return true;
    }

    Outcome<T> outcome() const
    {
        std::lock_guard lock(m_mutex);
        return *m_outcome;
    }

    Outcome<T> takeOutcome()
    {
        std::lock_guard lock(m_mutex);
        return std::move(*m_outcome);
    }

private:
    struct Resumption {
        std::weak_ptr<Executor> executor;
        std::coroutine_handle<> handle;
        bool *orphaned;
    };
    mutable std::mutex m_mutex;
    std::optional<Outcome<T>> m_outcome;
    std::vector<Resumption> m_resumptions;
    std::vector<std::function<void()>> m_callbacks;
};

template<class T>
struct CompletionAwaiter {
    std::shared_ptr<CompletionState<T>> state;
    bool take; // move the value out (single awaiter) instead of copying it
    bool orphaned = false; // set when resumed away from an executor that is gone

    bool await_ready() const { return state->isComplete(); }
    bool await_suspend(std::coroutine_handle<> handle) { return state->suspend(handle, &orphaned); }
    ValueOf<T> await_resume()
    {
        if (orphaned)
            throw CancelledError();
        if (take)
            return state->takeOutcome().take();
        return state->outcome().get();
    }
};

} // namespace detail

template<class T>
class Waiter {
public:
    using Value = ValueOf<T>;

    Waiter()
        : m_state(std::make_shared<detail::CompletionState<T>>())
    {
    }

    bool resume(Value value) const { return m_state->complete(Outcome<T>::success(std::move(value))); }
    bool resume() const
        requires std::is_void_v<T>
    {
        return m_state->complete(Outcome<T>::success(Unit{}));
    }
    bool fail(std::exception_ptr error) const { return m_state->complete(Outcome<T>::failure(std::move(error))); }
    template<class E>
    bool fail(E error) const
    {
        return fail(std::make_exception_ptr(std::move(error)));
    }
    bool isDone() const { return m_state->isComplete(); }

    // One coroutine awaits a waiter; the value is moved out to it.
    auto operator co_await() const { return detail::CompletionAwaiter<T>{m_state, true}; }

private:
    std::shared_ptr<detail::CompletionState<T>> m_state;
};

} // namespace Velmo
