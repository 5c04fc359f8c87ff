/*
 * A session store for tests that keeps values in a map and can make callers wait. Reads can be
 * held until releaseHeldReads. After stopAnswering, reads instead wait until answerAgain, or fail
 * with SessionStoreNoAnswer once the clock's timeout passes. Cancelling the token fails a waiting
 * read with CancelledError. Writes and removes both pass through beforeChange, which can hold them
 * until releaseHeldChanges and then throw a set failure.
 */
#include "platform/SessionStore.h"

#include <QScopeGuard>

#include <algorithm>

namespace Velmo {

QCoro::Task<std::optional<QByteArray>> InMemorySessionStore::read(QString key, CancellationToken token)
{
    // Checked first, so an already cancelled read throws without joining either queue.
    throwIfCancelled(token);
    if (m_holdReads) {
        Waiter<void> released;
        m_heldReads.push_back(released);
        OnCancel onCancel(token, [released] { released.fail(CancelledError()); });
        co_await released;
    }
    if (m_stoppedClock) {
        Waiter<void> answered;
        m_unanswered.push_back(answered);
        const std::uint64_t timer = m_stoppedClock->startTimer(m_answerTimeout, Executor::here(), [answered] {
            answered.fail(SessionStoreNoAnswer(QStringLiteral("Secret store: Timeout was reached")));
        });
        // Cancels the timer on every exit from the read, whether it was answered, timed out or
        // cancelled.
        const auto cancelTimer = qScopeGuard([clock = m_stoppedClock, timer] { clock->cancelTimer(timer); });
        OnCancel onCancel(token, [answered] { answered.fail(CancelledError()); });
        co_await answered;
    }
    const auto it = m_values.constFind(key);
    co_return it == m_values.cend() ? std::nullopt : std::optional(*it);
}

QCoro::Task<void> InMemorySessionStore::write(QString key, QByteArray value)
{
    co_await beforeChange();
    m_values.insert(key, value);
}

QCoro::Task<void> InMemorySessionStore::remove(QString key)
{
    co_await beforeChange();
    m_values.remove(key);
}

QCoro::Task<void> InMemorySessionStore::beforeChange()
{
    if (m_holdChanges) {
        Waiter<void> released;
        m_held.push_back(released);
        co_await released;
    }
    // Thrown after any hold and before the map changes, so a failed write or remove leaves the
    // values as they were.
    if (m_changeFailure)
        std::rethrow_exception(m_changeFailure);
}

int InMemorySessionStore::heldReads() const
{
    // Counts only waiters not yet done, so held reads that have since been cancelled are left out.
    return int(std::count_if(m_heldReads.begin(), m_heldReads.end(), [](const auto &held) { return !held.isDone(); }));
}

void InMemorySessionStore::releaseHeldReads()
{
    for (const auto &held : std::exchange(m_heldReads, {}))
        held.resume();
}

void InMemorySessionStore::stopAnswering(Clock &clock, Clock::Duration answerTimeout)
{
    m_stoppedClock = &clock;
    m_answerTimeout = answerTimeout;
}

void InMemorySessionStore::answerAgain()
{
    m_stoppedClock = nullptr;
    for (const auto &waiting : std::exchange(m_unanswered, {}))
        waiting.resume();
}

void InMemorySessionStore::releaseHeldChanges()
{
    for (const auto &held : std::exchange(m_held, {}))
        held.resume();
}

} // namespace Velmo
