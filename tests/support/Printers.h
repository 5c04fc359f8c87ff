// Readable GoogleTest failure output for Qt strings, VelmoError, clipboard contents and a
// window's facts (instead of raw bytes).
// Include in a test file before its assertions.
#pragma once

#include "foundation/VelmoError.h"
#include "platform/Clipboard.h"
#include "platform/FocusedWindowFacts.h"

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

inline void PrintTo(const WindowFacts &window, std::ostream *out)
{
    *out << "{ class \"" << window.windowClass.join(' ').toStdString() << "\", executable \""
         << window.executable.value_or(QStringLiteral("(none)")).toStdString() << "\", title \""
         << window.title.value_or(QStringLiteral("(none)")).toStdString() << "\" }";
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
