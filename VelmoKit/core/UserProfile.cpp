/*
 * Converts a profiles row between JSON and UserProfile: fromJson requires a string "id" and throws
 * the apiError from invalidRow on any wrongly typed field, while toJson writes only the optional
 * fields that hold a value.
 */
#include "core/UserProfile.h"

#include "foundation/VelmoError.h"

namespace Velmo {

namespace {

VelmoError invalidRow()
{
    return VelmoError::apiError(QStringLiteral("The profile row from the authentication service is not valid"));
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Absent and null both read as no value, so toJson of the result omits the key: {"country":
    // null} comes back as an object without "country".
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw invalidRow();
    return value.toString();
}

void insertIfSet(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

UserProfile UserProfile::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    // A numeric id such as 42 is rejected rather than converted.
    if (!id.isString())
        throw invalidRow();
    return {
        id.toString(),
        optionalText(object, QStringLiteral("display_name")),
        optionalText(object, QStringLiteral("avatar_url")),
        optionalText(object, QStringLiteral("native_language")),
        optionalText(object, QStringLiteral("country")),
    };
}

QJsonObject UserProfile::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}};
    insertIfSet(object, QStringLiteral("display_name"), displayName);
    insertIfSet(object, QStringLiteral("avatar_url"), avatarUrl);
    insertIfSet(object, QStringLiteral("native_language"), nativeLanguage);
    insertIfSet(object, QStringLiteral("country"), country);
    return object;
}

} // namespace Velmo
