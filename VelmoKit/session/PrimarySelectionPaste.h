// A paste into a terminal that pastes the PRIMARY selection (xterm's and urxvt's
// Shift+Insert): our text becomes the selection for it, and what the selection held comes
// back afterwards, as the clipboard does: once the terminal has read our text (and a
// moment for more reads has passed), or after a bound when it never reads it; never over
// something the user selected meanwhile, and at once when this object goes. A paste nobody
// read waits there for the user's next paste (a middle click anywhere) with no bound: a
// read that is no paste (a clipboard manager's, a program's own) gets the text and leaves
// it there. Main thread.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "platform/PrimarySelection.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Velmo {

class PrimarySelectionPaste {
public:
    struct Bounds {
        // After the terminal first reads our text, how long it may go on reading.
        Clock::Duration settle;
        // How long the terminal may take to read before the selection comes back anyway.
        Clock::Duration unread;
    };

    // `onTaken`: told the first time the terminal reads a held text.
    PrimarySelectionPaste(PrimarySelection &selection, Clock &clock, Bounds bounds, std::function<void()> onTaken = {});
    ~PrimarySelectionPaste();
    PrimarySelectionPaste(const PrimarySelectionPaste &) = delete;
    PrimarySelectionPaste &operator=(const PrimarySelectionPaste &) = delete;

    // Reads what the selection holds, then makes `text` the selection until it is put back.
    // Cancelled while reading: CancelledError, and the selection is left alone.
    QCoro::Task<void> hold(QString text, CancellationToken token);
    // As hold, until a program reads the text when `readIsAPaste` says the read is one, or
    // finish().
    QCoro::Task<void> holdUntilAPaste(QString text, CancellationToken token, std::function<bool()> readIsAPaste);
    // Puts back what the selection held before now (unless someone selected meanwhile).
    void finish();
    bool isPending() const { return m_pending.has_value(); }

private:
    struct Pending {
        std::optional<QString> saved;
        std::uint64_t timer = 0;
        bool taken = false;
        // None: every read is.
        std::function<bool()> readIsAPaste;
    };
    QCoro::Task<void> holdFor(QString text, CancellationToken token, std::optional<Clock::Duration> unread,
                              std::function<bool()> readIsAPaste);
    void restoreIn(Clock::Duration delay);

    PrimarySelection &m_selection;
    Clock &m_clock;
    Bounds m_bounds;
    std::function<void()> m_onTaken;
    std::optional<Pending> m_pending;
};

} // namespace Velmo
