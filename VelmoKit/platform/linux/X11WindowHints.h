// Window-manager hints that Qt's window flags do not cover, set on an X11 window before it
// is mapped, and what the desktop does with translucent windows. Does nothing on another
// windowing system.
#pragma once

class QWindow;

namespace Velmo {

// Asks the window manager to show `window` on every workspace (_NET_WM_DESKTOP all, and
// the sticky state).
void showOnAllWorkspaces(QWindow &window);

// Whether a compositing manager runs on the default screen (its _NET_WM_CM_S<n> selection
// has an owner), so that the clear pixels of a translucent window show what lies below.
// Without one they show black. True off X11, where the windowing system composites.
bool compositingManagerRunning();

} // namespace Velmo
