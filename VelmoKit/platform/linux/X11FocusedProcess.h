// The process whose window has the X server's keyboard focus: what the keys the user types,
// and our paste, reach (found as X11WindowProcess finds a window's). With no window focused
// (None, or the focus following the pointer), the window manager's _NET_ACTIVE_WINDOW
// stands in.
//
// It keeps an X connection of its own, so that the one thread that asks (the accessibility
// tree's) needs no other: ask it on one thread only.
#pragma once

#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace Velmo {

class X11FocusedProcess final {
public:
    // Connects to $DISPLAY; without one, every answer is none.
    X11FocusedProcess();
    ~X11FocusedProcess();
    X11FocusedProcess(const X11FocusedProcess &) = delete;
    X11FocusedProcess &operator=(const X11FocusedProcess &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // None when no display, no focused window or no process is known for it.
    std::optional<qint64> focusedProcess();

private:
    xcb_connection_t *m_connection = nullptr;
    unsigned int m_activeWindow = 0;
};

} // namespace Velmo
