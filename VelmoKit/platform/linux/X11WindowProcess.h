// Which process is behind an X client or window. The X server knows the process id of each
// client on this machine and tells it through the X-Resource extension's client ids; that
// is what a window's or a request's client is matched by. Where the server cannot tell (no
// extension), a window's own _NET_WM_PID stands in, when its WM_CLIENT_MACHINE names this
// machine. A program may hold several connections (clients): they share its process.
#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Velmo {

// The process of the client that created `resource` (any id of that client's: a window, its
// base id); none when the server cannot tell (a client on another machine, no extension).
std::optional<qint64> x11ClientProcess(xcb_connection_t *connection, std::uint32_t resource);

// The process behind `window`: its client's, else the _NET_WM_PID of the window or of the
// nearest ancestor that has one.
std::optional<qint64> x11WindowProcess(xcb_connection_t *connection, xcb_window_t window);

// Asks `found` of `window`, then of each of its ancestors below the root, until it says
// yes; false when none did. Bounded: a window tree is never 16 deep, whatever a program
// does.
bool x11WindowOrAncestor(xcb_connection_t *connection, xcb_window_t window,
                         const std::function<bool(xcb_window_t)> &found);

// The window with the keyboard focus; none when no window has it.
std::optional<xcb_window_t> x11FocusedWindow(xcb_connection_t *connection);

// The window with the keyboard focus or, with none focused (None, or the focus following
// the pointer), the window manager's _NET_ACTIVE_WINDOW (`activeWindowAtom`); none when
// neither names one.
std::optional<xcb_window_t> x11FocusedOrActiveWindow(xcb_connection_t *connection, xcb_atom_t activeWindowAtom);

} // namespace Velmo
