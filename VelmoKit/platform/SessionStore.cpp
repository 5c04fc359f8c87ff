#include "platform/SessionStore.h"

#include <algorithm>

namespace Velmo {

QCoro::Task<std::optional<QByteArray>> InMemorySessionStore::read(QString key, CancellationToken token)
{
    throwIfCancelled(token);
    if (m_holdReads) {
        Waiter<void> released;
        m_heldReads.push_back(released);
        OnCancel onCancel(token, [released] { released.fail(CancelledError()); });
        co_await released;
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
    if (m_changeFailure)
        throw *m_changeFailure;
}

int InMemorySessionStore::heldReads() const
{
    return int(std::count_if(m_heldReads.begin(), m_heldReads.end(), [](const auto &held) { return !held.isDone(); }));
}

void InMemorySessionStore::releaseHeldReads()
{
    for (const auto &held : std::exchange(m_heldReads, {}))
        held.resume();
}

void InMemorySessionStore::releaseHeldChanges()
{
    for (const auto &held : std::exchange(m_held, {}))
        held.resume();
}

} // namespace Velmo
