/*
 * Reads and writes AuthSession. A single parse routine checks both a token response and the stored
 * form, and it throws on any malformed field. A token response can take its expiry from expires_in
 * relative to now. The stored form has no now, so it relies on the expires_at that toStorage
 * writes. fromStorage turns any failure into nullopt, so a damaged stored session reads as none.
 */
#include "core/AuthSession.h"

#include "foundation/VelmoError.h"

#include <QJsonDocument>
#include <QUuid>

namespace Velmo {

namespace {

constexpr qsizetype maxTokenLength = 16 * 1024;

VelmoError invalidSession()
{
    return VelmoError::apiError(QStringLiteral("The authentication service sent an invalid session"));
}

// Tokens travel in HTTP headers: visible ASCII only, so nothing can be slipped into a header.
QString token(const QJsonObject &object, const QString &key)
{
    // A missing or non-string value reads as empty and is rejected, and the 16 KiB cap bounds the
    // header's size.
    const QString value = object.value(key).toString();
    if (value.isEmpty() || value.size() > maxTokenLength)
        throw invalidSession();
    // The range 0x21 to 0x7e leaves out space, control characters such as CR and LF, and
    // everything beyond ASCII.
    for (const QChar c : value)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            throw invalidSession();
    return value;
}

double expiry(const QJsonObject &object, const std::optional<QDateTime> &now)
{
    const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
    // expires_in wins when a time is given: now 1000 s with expires_in 3600 gives 4600. A zero or
    // negative value falls back to expires_at.
    if (now && expiresIn.isDouble() && expiresIn.toDouble() > 0)
        return double(now->toMSecsSinceEpoch()) / 1000.0 + expiresIn.toDouble();
    const QJsonValue expiresAt = object.value(QStringLiteral("expires_at"));
    if (expiresAt.isDouble() && expiresAt.toDouble() > 0)
        return expiresAt.toDouble();
    throw invalidSession();
}

AuthSession parse(const QJsonObject &object, const std::optional<QDateTime> &now)
{
    AuthSession session;
    session.accessToken = token(object, QStringLiteral("access_token"));
    session.refreshToken = token(object, QStringLiteral("refresh_token"));
    session.expiresAt = expiry(object, now);

    const QJsonValue user = object.value(QStringLiteral("user"));
    if (!user.isObject())
        throw invalidSession();
    // The id is kept lowercase and without braces, so one user gives the same string whichever
    // form the service sent.
    const QUuid id = QUuid::fromString(user[QStringLiteral("id")].toString());
    if (id.isNull())
        throw invalidSession();
    session.userId = id.toString(QUuid::WithoutBraces).toLower();

    // email and user_metadata may be absent or null, but any other value must have the right type.
    const QJsonValue email = user[QStringLiteral("email")];
    if (email.isString())
        session.userEmail = email.toString();
    else if (!email.isUndefined() && !email.isNull())
        throw invalidSession();

    const QJsonValue metadata = user[QStringLiteral("user_metadata")];
    if (metadata.isObject())
        session.userMetadata = metadata.toObject();
    else if (!metadata.isUndefined() && !metadata.isNull())
        throw invalidSession();
    return session;
}

} // namespace

bool AuthSession::expiresWithin(std::chrono::seconds margin, const QDateTime &now) const
{
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    // With expiresAt 1030.5, now 1000 and margin 30, the difference 30.5 is not below 30, so the
    // result is false. A session that has already expired gives a negative difference and true.
    return expiresAt - nowSeconds < double(margin.count());
}

AuthSession AuthSession::fromTokenResponse(const QJsonObject &object, const QDateTime &now)
{
    return parse(object, now);
}

QByteArray AuthSession::toStorage() const
{
    QJsonObject user{{QStringLiteral("id"), userId}, {QStringLiteral("user_metadata"), userMetadata}};
    if (userEmail)
        user.insert(QStringLiteral("email"), *userEmail);
    const QJsonObject object{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("user"), user},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AuthSession> AuthSession::fromStorage(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    try {
        return parse(document.object(), std::nullopt);
    } catch (const VelmoError &) {
        return std::nullopt;
    }
}

} // namespace Velmo
