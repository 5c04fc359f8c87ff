// Strict typed reads of a JSON object's fields for records with explicit key names: a
// read fails (returns false) when the key is missing or its value has the wrong JSON type,
// so a decoder can chain the reads with && and reject the whole record.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

class JsonFields {
public:
    // A value that is not an object has no fields: every read fails.
    explicit JsonFields(const QJsonValue &value);

    bool read(const char *key, bool &out) const;
    bool read(const char *key, QString &out) const;
    // A JSON number without a fractional part that fits 64 bits.
    bool read(const char *key, qint64 &out) const;
    // An array of strings.
    bool read(const char *key, QStringList &out) const;
    // An object whose values are all strings.
    bool read(const char *key, QMap<QString, QString> &out) const;
    // Any value present and not null (decoded further by the caller).
    bool read(const char *key, QJsonValue &out) const;
    // Absent or null gives none; a string gives its text; anything else fails.
    bool readOptional(const char *key, std::optional<QString> &out) const;

private:
    QJsonValue field(const char *key) const { return m_object.value(QLatin1String(key)); }

    bool m_isObject;
    QJsonObject m_object;
};

} // namespace Velmo
