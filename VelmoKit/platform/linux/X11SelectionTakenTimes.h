// When the owner of an X selection took it, as the X server announces each new owner
// (XFixes) on the Qt xcb platform's connection: the time the server recorded for the
// owner's SetSelectionOwner, which a program that selects again while it already owns the
// selection calls again. Unlike the selection's TIMESTAMP target it does not depend on the
// owner answering (alacritty does not). Qt asks the server for these announcements of
// PRIMARY and CLIPBOARD; they come in order with the connection's other events. Main
// thread; knows nothing off X11 or before it was made.
#pragma once

#include "foundation/Waiter.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace Velmo {

class X11SelectionTakenTimes final : public QAbstractNativeEventFilter {
public:
    explicit X11SelectionTakenTimes(xcb_atom_t selection);
    ~X11SelectionTakenTimes() override;
    X11SelectionTakenTimes(const X11SelectionTakenTimes &) = delete;
    X11SelectionTakenTimes &operator=(const X11SelectionTakenTimes &) = delete;

    // The server time at which `owner` took the selection, when it is the last owner the
    // server announced; none otherwise (another took it since, or it took it before we
    // listened).
    std::optional<std::uint32_t> takenBy(xcb_window_t owner) const;
    // How many new owners the server has announced so far.
    std::uint64_t announced() const { return m_announced; }
    // Resumed at the next announcement of a new owner (or by whoever stops waiting).
    Waiter<void> nextOwner();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    xcb_atom_t m_selection;
    std::uint8_t m_ownerChangeEvent = 0;
    struct Taken {
        xcb_window_t owner;
        std::uint32_t time;
    };
    std::optional<Taken> m_last;
    std::uint64_t m_announced = 0;
    std::vector<Waiter<void>> m_waitingForAnOwner;
};

} // namespace Velmo
