// Window-manager hints that Qt's window flags do not cover, set on an X11 window before it
// is mapped. Does nothing on another windowing system.
#pragma once

class QWindow;

namespace Velmo {

// Asks the window manager to show `window` on every workspace (_NET_WM_DESKTOP all, and
// the sticky state).
void showOnAllWorkspaces(QWindow &window);

} // namespace Velmo
