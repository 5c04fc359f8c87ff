// Clipboard data for the X11 tests, and another program on the desktop that reads it: on a
// thread and a connection of its own, while this thread's event loop runs on (it serves
// our side of the selection).
#pragma once

#include "platform/Clipboard.h"
#include "platform/linux/X11SelectionReader.h"
#include "support/EventLoop.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace Velmo::Testing {

// Bytes that show their order and any part lost or repeated.
inline QByteArray numbered(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A small image as a user's clipboard holds one (a screenshot's), as PNG bytes.
inline QByteArray smallPng(Qt::GlobalColor colour = Qt::red)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Where two clipboards differ, in words (the data may be megabytes): none when they agree.
inline std::optional<std::string> differenceBetween(const ClipboardContents &expected, const ClipboardContents &actual)
{
    std::string difference;
    for (const auto &[format, bytes] : expected.formats) {
        const auto found = std::find_if(actual.formats.begin(), actual.formats.end(),
                                         [&format](const auto &entry) { return entry.first == format; });
        if (found == actual.formats.end())
            difference += format.toStdString() + " is missing; ";
        else if (found->second != bytes)
            difference += format.toStdString() + " has " + std::to_string(found->second.size()) + " bytes, not the "
                          + std::to_string(bytes.size()) + " expected; ";
    }
    if (difference.empty())
        return std::nullopt;
    return difference;
}

// Text, markup, sixty small formats and a 32 MiB image: as offered on the X11 clipboard
// (target names) and as a read gives it back.
struct LargeClipboard {
    LargeClipboard()
    {
        for (int i = 0; i < 60; ++i) {
            const QByteArray format = "application/x-velmo-test-" + QByteArray::number(i);
            offered.append({format, numbered(100 + i)});
            contents.formats.append({QString::fromLatin1(format), numbered(100 + i)});
        }
        offered.append({"image/png", image});
        contents.formats.append({"image/png", image});
    }

    QByteArray image = numbered(32 * 1024 * 1024);
    QList<std::pair<QByteArray, QByteArray>> offered{{"UTF8_STRING", "caption"}, {"text/html", "<b>caption</b>"}};
    ClipboardContents contents{{{"text/plain", "caption"}, {"text/html", "<b>caption</b>"}}};
};

// Runs `work` as another program would, while this thread's event loop runs. False when
// it had not ended within the hang guard (it is still waited for).
template<class Work>
bool runAsAnotherProgram(Work work)
{
    std::atomic<bool> done = false;
    std::thread otherProgram([&] {
        work();
        done = true;
    });
    const bool finished = waitUntil([&] { return done.load(); });
    otherProgram.join();
    return finished;
}

// The whole clipboard in every format, read over a connection of its own.
inline std::optional<ClipboardContents> readWholeClipboard()
{
    X11SelectionReader reader;
    return reader.read(X11SelectionReader::Formats::all,
                       {std::chrono::seconds(5), std::chrono::seconds(5), qsizetype(1) << 30});
}

} // namespace Velmo::Testing
