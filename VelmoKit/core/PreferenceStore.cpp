/*
 * Implements PreferenceStore's typed readers on top of the one virtual object() call. Each reader
 * fetches the raw QVariant once and converts it by type id, and every unusable case returns the
 * reader's neutral value. Integers keep whole-number types exact and go through double only for
 * floating values or non-integer text, saturating at the range ends.
 */
#include "core/PreferenceStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmo {

namespace {
// Bool counts as a number here, so boolValue, integer and doubleValue accept it; string() excludes
// it explicitly.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Doubles outside the integer range (or NaN) have no integer value; converting them
// directly would be undefined, so they saturate (NaN reads as 0).
qint64 saturatedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    // 2^63 is the first double past the qint64 range, hence >=; -2^63 itself fits, hence the
    // strict < below.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (d < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}
} // namespace

std::optional<QString> PreferenceStore::string(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A stored bool gives nullopt rather than text.
    if (isNumber(v) && v.typeId() != QMetaType::Bool)
        return v.toString();
    return std::nullopt;
}

bool PreferenceStore::boolValue(const QString &key) const
{
    const QVariant v = object(key);
    // Any non-zero value is true, for example 0.5.
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // Other strings, for example "on" or "2", read as false.
        return s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("1");
    }
    return false;
}

qint64 PreferenceStore::integer(const QString &key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    // Whole numbers are read as they are: going through a double would round large ones.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::ULongLong:
        // Values above the qint64 range clamp, for example 2^64-1 reads as the qint64 maximum.
        return qint64(std::min<quint64>(v.toULongLong(), std::numeric_limits<qint64>::max()));
    default:
        break;
    }
    if (isNumber(v))
        return saturatedInteger(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        bool ok = false;
        // Whole-number text is tried first so large values stay exact; "3.7" fails here, then
        // parses as a double and truncates to 3.
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double d = text.toDouble(&ok);
        return ok ? saturatedInteger(d) : 0;
    }
    return 0;
}

double PreferenceStore::doubleValue(const QString &key) const
{
    const QVariant v = object(key);
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        // Surrounding spaces are ignored, so " 2.5 " reads as 2.5; unparsable text gives 0.
        return ok ? d : 0.0;
    }
    return 0.0;
}

std::optional<QByteArray> PreferenceStore::data(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

} // namespace Velmo
