// The connection-generation guard of a recogniser client: every connect, disconnect and
// reset raises the counter, so work that was started for an earlier connection (a connect
// waiting for its grant, a late socket completion) can tell that it is stale.
// Touched only on the owning client's executor.
#pragma once

#include "foundation/Cancellation.h"

#include <QtGlobal>

namespace Velmo {

class ConnectionGeneration final {
public:
    // Raises the counter and returns the new value, for the caller to remember.
    qint64 raise() { return ++m_value; }
    qint64 current() const { return m_value; }
    bool isCurrent(qint64 remembered) const { return remembered == m_value; }

    // A connect whose generation moved on while it waited ends with a cancellation.
    void throwIfStale(qint64 remembered) const
    {
        if (!isCurrent(remembered))
            throw CancelledError();
    }

private:
    qint64 m_value = 0;
};

} // namespace Velmo
