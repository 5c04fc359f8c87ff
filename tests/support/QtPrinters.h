// Readable GoogleTest output for Qt values: failures show text instead of raw bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray &value, std::ostream *out)
{
    *out << "QByteArray(\"" << value.toHex(' ').toStdString() << "\")";
}

inline void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << "QVariant(" << (value.isValid() ? value.typeName() : "invalid") << ", "
         << value.toString().toStdString() << ')';
}
