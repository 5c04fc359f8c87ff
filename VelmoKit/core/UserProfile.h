// The user's row of the "profiles" table, as read by sign-in and shown by the pages and
// the Rire Mode prompt. A plain value; AuthManager keeps the last one it read.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmo {

struct UserProfile {
    QString id;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> nativeLanguage;
    std::optional<QString> country;

    // "id" is required; the others may be absent or null. Any other type for a field
    // throws VelmoError (apiError).
    static UserProfile fromJson(const QJsonObject &object);
    // "id" always; the others only when they have a value.
    QJsonObject toJson() const;

    bool operator==(const UserProfile &) const = default;
};

} // namespace Velmo
