// What a window calls itself: its class (WM_CLASS) and its title (_NET_WM_NAME, or the older
// WM_NAME). A program sets both on its top-level window, not on the windows inside it.
#pragma once

#include <QStringList>

#include <xcb/xcb.h>

#include <optional>

namespace Velmo {

// The window's WM_CLASS: its instance and class names; empty when it has none.
QStringList x11WindowClass(xcb_connection_t *connection, xcb_window_t window);

// The atoms a title is read by, interned once by whoever reads titles.
struct WindowTitleAtoms {
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t compoundText = XCB_NONE;

    static WindowTitleAtoms intern(xcb_connection_t *connection);
};

// The window's title (UTF-8, Latin-1 or compound text); none when it has none, or only one
// of another type.
std::optional<QString> x11WindowTitle(xcb_connection_t *connection, xcb_window_t window,
                                      const WindowTitleAtoms &atoms);

} // namespace Velmo
