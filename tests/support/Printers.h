// Readable GoogleTest failure output for Qt strings, VelmoError and clipboard contents
// (instead of raw bytes).
// Include in a test file before its assertions.
#pragma once

#include "foundation/VelmoError.h"
#include "platform/Clipboard.h"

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

// Each format with its size, and text formats' first bytes.
inline void PrintTo(const ClipboardContents &contents, std::ostream *out)
{
    *out << '{';
    for (const auto &[format, bytes] : contents.formats) {
        *out << ' ' << format.toStdString() << ": " << bytes.size() << " bytes";
        if (format.startsWith(QLatin1String("text/")))
            *out << " \"" << bytes.left(40).toStdString() << '"';
    }
    *out << " }";
}
} // namespace Velmo

#include <QVariant>

inline void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << "QVariant(" << (value.isValid() ? value.typeName() : "invalid") << ", " << value.toString().toStdString()
         << ')';
}
