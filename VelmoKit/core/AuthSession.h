// A signed-in session of the hosted authentication service: the tokens, when the access
// token expires and who the user is. Made from the service's token answers and kept in
// the session store (never in a plain file, never logged). Owned by AuthServiceClient.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace Velmo {

struct AuthSession {
    QString accessToken;
    QString refreshToken;
    double expiresAt = 0; // seconds since 1970
    QString userId;       // the user's UUID, lower case, without braces
    std::optional<QString> userEmail;
    QJsonObject userMetadata;

    // True when the access token expires less than `margin` after `now` (or has expired).
    bool expiresWithin(std::chrono::seconds margin, const QDateTime &now) const;

    // A token answer ("access_token", "refresh_token", "expires_in" or "expires_at",
    // "user"). "expires_in" counts from `now`, so a skewed server clock does no harm.
    // Throws VelmoError (apiError) when a field is missing or of the wrong type.
    static AuthSession fromTokenResponse(const QJsonObject &object, const QDateTime &now);

    // The stored form, and back; nullopt for anything that is not a whole session.
    QByteArray toStorage() const;
    static std::optional<AuthSession> fromStorage(const QByteArray &data);

    bool operator==(const AuthSession &) const = default;
};

} // namespace Velmo
