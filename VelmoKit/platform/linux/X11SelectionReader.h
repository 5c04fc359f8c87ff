// Reads what another program holds on the X11 clipboard (the CLIPBOARD selection), on a
// connection of its own, so that it can run on a worker thread while the main thread goes
// on: an owner that is slow or has stopped answering costs the read its bounds, never the
// caller's event loop. It asks for the list of formats, then for each format's data
// (large data comes in increments), and names the formats as Qt does for its own reads:
// the text targets become "text/plain" (UTF-8), any other target keeps its name and
// bytes, so data read here and put back through QClipboard reaches readers as it was.
// The text is read once however many names it is listed under: another name whose bytes
// are those of the text (X11TextTargets) holds the text read, not a second copy of it.
// A read is bounded by progress, not by its length: data that keeps coming is read whole,
// however large, up to a limit on the whole.
//
// Blocking; one thread at a time.
#pragma once

#include "platform/Clipboard.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace Velmo {

class X11SelectionReader {
public:
    enum class Formats {
        all,
        // "text/plain" alone.
        text,
    };

    // `selection`: the X selection read, the clipboard unless told otherwise ("PRIMARY").
    explicit X11SelectionReader(QByteArray selection = QByteArrayLiteral("CLIPBOARD"));
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader &) = delete;
    X11SelectionReader &operator=(const X11SelectionReader &) = delete;

    struct Bounds {
        // How long the owner may take to list its formats.
        std::chrono::milliseconds answer;
        // How long the owner may go without sending anything once it has listed them.
        std::chrono::milliseconds stall;
        // The most bytes kept of all formats together; a format that would go beyond it
        // is left out.
        qsizetype size;
    };

    // What the clipboard's owner holds: empty when nobody owns it (or the owner refuses to
    // list its formats). None when the owner did not list its formats within
    // `bounds.answer`, or there is no X server. An owner that lists its formats and then
    // sends nothing for `bounds.stall` costs the read that long and keeps what came before.
    std::optional<ClipboardContents> read(Formats formats, const Bounds &bounds);

    // The server time at which the owner took the selection, in its own word: the
    // TIMESTAMP target, which every owner must answer with the time it passed when it
    // became the owner. None when nobody owns it, the owner refuses or gives no time (0,
    // "whenever"), does not answer within `answer`, or there is no X server.
    std::optional<std::uint32_t> timestamp(std::chrono::milliseconds answer);

private:
    struct Connection;
    enum class Outcome { received, refused, late, tooLarge };
    struct Transfer {
        Transfer(Outcome outcome)
            : outcome(outcome)
        {
        }

        Outcome outcome;
        std::uint32_t type = 0;
        std::uint8_t format = 0; // bits per item
        QByteArray data;
    };

    bool connect();
    // Drops the connection after a read that gave up: an answer still on its way must not
    // be taken for the next read's.
    void disconnect();
    // `stall`: how long each answer or increment may take; `room`: the most bytes kept.
    Transfer convert(std::uint32_t target, std::chrono::milliseconds stall, qsizetype room);
    // `announced`: the size the owner announced (at most `room`).
    Transfer receiveIncrements(std::chrono::milliseconds stall, qsizetype room, qsizetype announced);
    // The property's whole value, deleted once read.
    std::optional<Transfer> takeProperty();

    QByteArray m_selection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace Velmo
