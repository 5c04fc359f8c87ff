// What the backend client and the prompt-template cache need of sign-in. Implemented by
// AuthManager; tests supply a stub. Both calls yield no token (std::nullopt) without a
// signed-in session or on any failure, and are made on the main thread.
#pragma once

#include "foundation/Cancellation.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Velmo {

class AccessTokenProvider {
public:
    virtual ~AccessTokenProvider() = default;
    // The current access token, refreshed first when it expires within 30 s.
    virtual QCoro::Task<std::optional<QString>> accessToken(CancellationToken token) = 0;
    // Forces a refresh of the stored session and returns the new access token.
    virtual QCoro::Task<std::optional<QString>> refreshSession(CancellationToken token) = 0;
};

// Ask `provider` on the main thread, where the sign-in service lives, from a task on any
// executor; the answer comes back to the caller's executor.
QCoro::Task<std::optional<QString>> accessTokenOnMain(AccessTokenProvider &provider, CancellationToken token);
QCoro::Task<std::optional<QString>> refreshSessionOnMain(AccessTokenProvider &provider, CancellationToken token);

} // namespace Velmo
