// A client that can be handed a session grant obtained by someone else (the provider
// manager), so that its first connection needs no grant request of its own.
#pragma once

#include "core/RealtimeSession.h"

#include <QCoroTask>

namespace Velmo {

class SessionSeedable {
public:
    virtual ~SessionSeedable() = default;
    // Caches the grant and its expiry; changes nothing else and sends nothing.
    virtual QCoro::Task<void> seed(RealtimeSessionResponse session) = 0;
};

} // namespace Velmo
