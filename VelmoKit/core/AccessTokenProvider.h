// What the backend client needs of sign-in: a current access token, refreshed first when it
// is about to expire, or a forced refresh after a 401. Implemented by AuthManager; tests
// supply a stub.
#pragma once

#include "core/Cancellation.h"

#include <QCoroTask>
#include <QString>

namespace Velmo {

class AccessTokenProvider {
public:
    virtual ~AccessTokenProvider() = default;
    // The bearer token; throws VelmoError::configMissing when not signed in.
    virtual QCoro::Task<QString> accessToken(bool forceRefresh, CancellationToken token) = 0;
};

} // namespace Velmo
