// The desktop's clipboard: what it holds in every format, a change counter, and a notice
// when another program takes data we put there (the paste has reached its target).
// QtClipboard (platform/linux) is the X11 clipboard through QClipboard; InMemoryClipboard is
// the model tests drive. Main thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace Velmo {

// Everything the clipboard held at one moment, format by format (MIME type and bytes).
// No formats: the clipboard was empty.
struct ClipboardContents {
    QList<std::pair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    bool operator==(const ClipboardContents &) const = default;

    static ClipboardContents plainText(const QString &text)
    {
        return {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Changes whenever anyone writes the clipboard, this program included.
    virtual std::uint64_t changeCount() const = 0;
    // The plain text it holds, if any.
    virtual std::optional<QString> text() const = 0;
    virtual ClipboardContents contents() const = 0;
    // Replaces what it holds; empty contents leave it empty.
    virtual void setContents(const ClipboardContents &contents) = 0;
    void setText(const QString &text) { setContents(ClipboardContents::plainText(text)); }

    // Called, later and on the main thread, each time another program reads data that
    // this program put on the clipboard. Only one handler; an empty function removes it.
    virtual void setDataTakenHandler(std::function<void()> handler) = 0;
};

} // namespace Velmo
