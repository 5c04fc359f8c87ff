#include "platform/SessionStore.h"

namespace Velmo {

QCoro::Task<std::optional<QByteArray>> InMemorySessionStore::read(QString key, CancellationToken token)
{
    throwIfCancelled(token);
    const auto it = m_values.constFind(key);
    co_return it == m_values.cend() ? std::nullopt : std::optional(*it);
}

QCoro::Task<void> InMemorySessionStore::write(QString key, QByteArray value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySessionStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

} // namespace Velmo
