// Reads what another program holds on the X11 clipboard (the CLIPBOARD selection), on a
// connection of its own, so that it can run on a worker thread while the main thread goes
// on: an owner that is slow or has stopped answering costs the read its bounds, never the
// caller's event loop. It asks for the list of formats, then for each format's data
// (large data comes in increments), and names the formats as Qt does for its own reads:
// the text targets become "text/plain" (UTF-8), any other target keeps its name and
// bytes, so data read here and put back through QClipboard reaches readers as it was.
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
    using Deadline = std::chrono::steady_clock::time_point;

    // `selection`: the X selection read, the clipboard unless told otherwise ("PRIMARY").
    explicit X11SelectionReader(QByteArray selection = QByteArrayLiteral("CLIPBOARD"));
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader &) = delete;
    X11SelectionReader &operator=(const X11SelectionReader &) = delete;

    // What the clipboard's owner holds: empty when nobody owns it (or the owner refuses to
    // list its formats). None when the owner did not list its formats within
    // `answerBound`, or there is no X server. Data that has not come by `deadline` is left
    // out: an owner that lists its formats and then stops answering costs the read up to
    // `deadline` and keeps what came before.
    std::optional<ClipboardContents> read(Formats formats, std::chrono::milliseconds answerBound, Deadline deadline);

private:
    struct Connection;
    enum class Outcome { received, refused, late };
    struct Transfer {
        Transfer(Outcome outcome)
            : outcome(outcome)
        {
        }

        Outcome outcome;
        std::uint32_t type = 0;
        QByteArray data;
    };

    bool connect();
    // Drops the connection after a read that gave up: an answer still on its way must not
    // be taken for the next read's.
    void disconnect();
    Transfer convert(std::uint32_t target, Deadline deadline);
    Transfer receiveIncrements(Deadline deadline);
    // The property's whole value, deleted once read.
    std::optional<Transfer> takeProperty();

    QByteArray m_selection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace Velmo
