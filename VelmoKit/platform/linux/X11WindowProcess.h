// The process behind an X window. The X server knows it for its local clients (the
// X-Resource extension's client ids); a program's own word for it (_NET_WM_PID on its
// top-level window) is taken only from a server without that extension, as it may be
// another machine's process. Blocks on round trips to the server: call it where a reply is due.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <sys/types.h>

namespace Velmo {

// The id of the process that made `window`; none when neither the server nor the window
// tells.
std::optional<pid_t> processOfWindow(xcb_connection_t *connection, xcb_window_t window);

} // namespace Velmo
