#include "core/PreferenceFileFormat.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <limits>
#include <optional>

namespace Velmo::PreferenceFileFormat {

namespace {

// File layout (QDataStream, Qt 6.4 encoding): magic, version, entry count, then per entry
// the key, a one-byte type tag and the value. Only these five tags exist, so reading a
// file never builds anything but these five types. Version 2 ends with the SHA-256 of
// everything before it: damage inside a value (a flipped byte in a string) leaves the
// layout intact and would otherwise read as a valid, silently different value. Files of
// version 1 (no digest) still read; every write is version 2.
constexpr char kMagic[] = "VelmoPreferences";
constexpr quint16 kUncheckedVersion = 1;
constexpr quint16 kVersion = 2;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;
constexpr auto kDigest = QCryptographicHash::Sha256;

enum Tag : quint8 {
    BoolTag = 1,
    IntegerTag = 2,
    DoubleTag = 3,
    StringTag = 4,
    BytesTag = 5,
};

std::optional<Tag> tagOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return BoolTag;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return IntegerTag;
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return IntegerTag;
    case QMetaType::Double:
    case QMetaType::Float:
        return DoubleTag;
    case QMetaType::QString: return StringTag;
    case QMetaType::QByteArray: return BytesTag;
    default: return std::nullopt;
    }
}

template<class T>
std::optional<QVariant> readValue(QDataStream &in)
{
    T value{};
    in >> value;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return QVariant::fromValue(value);
}

std::optional<QVariant> readTagged(QDataStream &in, quint8 tag)
{
    switch (tag) {
    case BoolTag: return readValue<bool>(in);
    case IntegerTag: return readValue<qint64>(in);
    case DoubleTag: return readValue<double>(in);
    case StringTag: return readValue<QString>(in);
    case BytesTag: return readValue<QByteArray>(in);
    default: return std::nullopt;
    }
}

// Entries are read in order; each one is kept only once it is whole, so `values` ends up
// with every entry before the first damaged one. Lengths and tags come before what they
// describe, so nothing after damage can be found again. A file whose digest does not match
// is damaged too, but where is unknown: `values` then holds every entry as read.
bool readAll(QIODevice &device, QSettings::SettingsMap &values)
{
    QByteArray bytes = device.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(kStreamVersion);

    QByteArray magic;
    quint16 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || (version != kVersion && version != kUncheckedVersion))
        return false;

    for (quint32 i = 0; i < count; ++i) {
        QString key;
        quint8 tag = 0;
        in >> key >> tag;
        if (in.status() != QDataStream::Ok)
            return false;
        const std::optional<QVariant> value = readTagged(in, tag);
        if (!value)
            return false;
        values.insert(key, *value);
    }
    if (version == kUncheckedVersion)
        return in.atEnd();
    const qint64 digestAt = buffer.pos();
    return bytes.size() - digestAt == QCryptographicHash::hashLength(kDigest)
        && QCryptographicHash::hash(QByteArrayView(bytes).first(digestAt), kDigest) == bytes.mid(digestAt);
}

} // namespace

QSettings::Format format()
{
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("prefs"), read, write);
    return registered;
}

bool isStorable(const QVariant &value)
{
    return tagOf(value).has_value();
}

QVariant normalized(const QVariant &value)
{
    switch (tagOf(value).value_or(Tag(0))) {
    case IntegerTag: return QVariant::fromValue(value.toLongLong());
    case DoubleTag: return QVariant::fromValue(value.toDouble());
    default: return value;
    }
}

bool read(QIODevice &device, QSettings::SettingsMap &values)
{
    if (!readRecovering(device, values)) {
        values.clear();
        return false;
    }
    return true;
}

bool readRecovering(QIODevice &device, QSettings::SettingsMap &values)
{
    values.clear();
    return readAll(device, values);
}

bool write(QIODevice &device, const QSettings::SettingsMap &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);

    quint32 count = 0;
    for (const QVariant &value : values)
        count += isStorable(value) ? 1 : 0;
    out << QByteArray(kMagic) << kVersion << count;

    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const std::optional<Tag> tag = tagOf(it.value());
        if (!tag)
            continue;
        out << it.key() << quint8(*tag);
        const QVariant value = normalized(it.value());
        switch (*tag) {
        case BoolTag: out << value.toBool(); break;
        case IntegerTag: out << value.toLongLong(); break;
        case DoubleTag: out << value.toDouble(); break;
        case StringTag: out << value.toString(); break;
        case BytesTag: out << value.toByteArray(); break;
        }
    }
    if (out.status() != QDataStream::Ok)
        return false;
    bytes += QCryptographicHash::hash(bytes, kDigest);
    return device.write(bytes) == bytes.size();
}

} // namespace Velmo::PreferenceFileFormat
