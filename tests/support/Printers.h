// Readable GoogleTest failure output for Qt strings and VelmoError (instead of raw bytes).
// Include in a test file before its assertions.
#pragma once

#include "foundation/VelmoError.h"

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace Velmo {
inline void PrintTo(const VelmoError &error, std::ostream *out)
{
    *out << error.what();
}
} // namespace Velmo

#include <QVariant>

inline void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << "QVariant(" << (value.isValid() ? value.typeName() : "invalid") << ", " << value.toString().toStdString()
         << ')';
}
