// Fetch times of the stored caches: seconds since 1970 kept in the preference store, and
// whether such a copy is older than its allowed age (a missing time counts as stale).
#pragma once

#include "core/PreferenceStore.h"
#include "foundation/Clock.h"

namespace Velmo {

inline double secondsSince1970(const Clock &clock)
{
    return double(clock.now().toMSecsSinceEpoch()) / 1000.0;
}

inline bool isStoredTimestampStale(const PreferenceStore &store, const QString &key, const Clock &clock,
                                   double maxAgeSeconds)
{
    const double fetchedAt = store.doubleValue(key);
    if (fetchedAt <= 0)
        return true;
    return secondsSince1970(clock) - fetchedAt > maxAgeSeconds;
}

} // namespace Velmo
