/*
 * Serializes the realtime-session request and checks the backend's answer. fromJson requires a
 * string url and provider and a whole-number expiresAt, and accepts model only when it is absent,
 * null or a string. validatedWebSocketURL throws asrFailed unless the provider, scheme, host, path
 * and both token query items all match.
 */
#include "core/RealtimeSession.h"

#include "foundation/VelmoError.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <limits>

namespace Velmo {

namespace {

// A JSON number that holds a whole value in the signed 64-bit range.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger only answers for integral values; two sentinels tell "no answer" apart
    // from an answer equal to one of them.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    if (low != high)
        return std::nullopt;
    return low;
}

bool hasNonEmptyItem(const QUrlQuery &query, const QString &name)
{
    // Any repeated item with a non-empty value counts; "token=&t=x" fails because token is empty.
    const QStringList values = query.allQueryItemValues(name, QUrl::FullyDecoded);
    return std::any_of(values.begin(), values.end(), [](const QString &value) { return !value.isEmpty(); });
}

} // namespace

QJsonObject RealtimeSessionRequest::toJson() const
{
    return QJsonObject{
        {QStringLiteral("purpose"), purpose},
        {QStringLiteral("supports"), QJsonArray::fromStringList(supports)},
    };
}

std::optional<RealtimeSessionResponse> RealtimeSessionResponse::fromJson(const QJsonObject &object)
{
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue provider = object.value(QStringLiteral("provider"));
    const QJsonValue model = object.value(QStringLiteral("model"));
    const std::optional<qint64> expiresAt = wholeNumber(object.value(QStringLiteral("expiresAt")));
    if (!url.isString() || !provider.isString() || !expiresAt)
        return std::nullopt;
    // A model of any other JSON type, such as a number, rejects the whole response.
    if (!model.isUndefined() && !model.isNull() && !model.isString())
        return std::nullopt;

    RealtimeSessionResponse response;
    response.url = url.toString();
    response.expiresAt = *expiresAt;
    response.provider = provider.toString();
    if (model.isString())
        response.model = model.toString();
    return response;
}

QUrl RealtimeSessionResponse::validatedWebSocketURL(const QString &expectedProvider, const QString &expectedPath) const
{
    // The provider is checked before the URL is parsed, and the comparison is exact.
    if (provider != expectedProvider)
        throw VelmoError::asrFailed(QStringLiteral("Unexpected realtime provider"));

    const auto invalidURL = [] { return VelmoError::asrFailed(QStringLiteral("Invalid realtime session URL")); };
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid())
        throw invalidURL();
    // Only secure WebSocket URLs pass; "ws" is rejected.
    if (parsed.scheme() != QLatin1String("wss"))
        throw invalidURL();
    if (parsed.host().isEmpty())
        throw invalidURL();
    // The decoded path must equal expectedPath exactly, so a trailing slash does not match.
    if (parsed.path(QUrl::FullyDecoded) != expectedPath)
        throw invalidURL();

    const QUrlQuery query(parsed);
    if (!hasNonEmptyItem(query, QStringLiteral("token")) || !hasNonEmptyItem(query, QStringLiteral("t")))
        throw VelmoError::asrFailed(QStringLiteral("Invalid realtime session token"));
    return parsed;
}

} // namespace Velmo
