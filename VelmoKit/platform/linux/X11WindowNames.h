// What a window calls itself: its class (WM_CLASS) and its title (_NET_WM_NAME, or the older
// WM_NAME). A program sets both on its top-level window, not on the windows inside it.
#pragma once

#include <QStringList>

#include <xcb/xcb.h>

#include <optional>

namespace Velmo {

// The window's WM_CLASS: its instance and class names; empty when it has none.
QStringList x11WindowClass(xcb_connection_t *connection, xcb_window_t window);

// The window's title (UTF-8, or Latin-1); none when it has none, or only one in another
// character set.
std::optional<QString> x11WindowTitle(xcb_connection_t *connection, xcb_window_t window);

} // namespace Velmo
