/*
 * Strict readers over one JSON value: the constructor notes whether the value was an object and
 * keeps its fields. Each read looks up a key and succeeds only when the value has exactly the
 * expected JSON type. On failure it leaves `out` as it was, because results are built in locals
 * and assigned only at the end. readOptional is the only read that succeeds on an absent or null
 * key.
 */
#include "core/JsonFields.h"

#include <QJsonArray>

#include <cmath>

namespace Velmo {

// A value that is not an object yields an empty object here, so m_isObject is kept separately;
// without it, readOptional would succeed on a non-object.
JsonFields::JsonFields(const QJsonValue &value)
    : m_isObject(value.isObject())
    , m_object(value.toObject())
{
}

bool JsonFields::read(const char *key, bool &out) const
{
    const QJsonValue value = field(key);
    if (!m_isObject || !value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool JsonFields::read(const char *key, QString &out) const
{
    const QJsonValue value = field(key);
    if (!m_isObject || !value.isString())
        return false;
    out = value.toString();
    return true;
}

bool JsonFields::read(const char *key, qint64 &out) const
{
    const QJsonValue value = field(key);
    if (!m_isObject || !value.isDouble())
        return false;
    const double number = value.toDouble();
    // 2^63 is the first double past the range; anything below it converts exactly.
    if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return false;
    out = value.toInteger();
    return true;
}

bool JsonFields::read(const char *key, QStringList &out) const
{
    const QJsonValue value = field(key);
    if (!m_isObject || !value.isArray())
        return false;
    QStringList list;
    // One non-string element fails the whole read, and `out` keeps its old contents.
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return false;
        list << element.toString();
    }
    out = list;
    return true;
}

bool JsonFields::read(const char *key, QMap<QString, QString> &out) const
{
    const QJsonValue value = field(key);
    if (!m_isObject || !value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A single non-string value rejects the whole map, and `out` is left unchanged.
        if (!it.value().isString())
            return false;
        map.insert(it.key(), it.value().toString());
    }
    out = map;
    return true;
}

bool JsonFields::read(const char *key, QJsonValue &out) const
{
    const QJsonValue value = field(key);
    // Null counts as absent here, so an explicit null fails like a missing key.
    if (!m_isObject || value.isUndefined() || value.isNull())
        return false;
    out = value;
    return true;
}

bool JsonFields::readOptional(const char *key, std::optional<QString> &out) const
{
    if (!m_isObject)
        return false;
    const QJsonValue value = field(key);
    // Missing and null both succeed and clear `out`; the m_isObject check above keeps a non-object
    // from taking this path.
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace Velmo
