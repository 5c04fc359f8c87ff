// Pieces of a desktop that a test starts on the run's X server for its own duration (the
// X tests run one at a time): a window manager, and the selection a compositing manager
// holds. Also reads the server's stacking order and the screen's pixels, as a user sees
// them.
#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

namespace Velmo::Testing {

// openbox managing the display's windows until destroyed; it leaves the windows as they
// were when it goes.
class TestWindowManager {
public:
    TestWindowManager();
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager &) = delete;
    TestWindowManager &operator=(const TestWindowManager &) = delete;

    // Why it is not managing the display (not installed, or it did not take over), or
    // nothing when it is.
    std::optional<QString> failure() const { return m_failure; }

private:
    QProcess m_process;
    std::optional<QString> m_failure;
};

// Starts `manager` for a test on Qt's X platform. What the machine lacks for it (an X
// server, the xcb platform, a window manager that takes over), or nothing once it manages
// the display.
std::optional<QString> startTestWindowManager(std::optional<TestWindowManager> &manager);

// Holds the compositing manager's selection of the default screen (_NET_WM_CM_S<n>), as a
// running compositor does, until destroyed. It composites nothing.
class CompositingManagerSelection {
public:
    CompositingManagerSelection();
    ~CompositingManagerSelection();
    CompositingManagerSelection(const CompositingManagerSelection &) = delete;
    CompositingManagerSelection &operator=(const CompositingManagerSelection &) = delete;

    bool isHeld() const;

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_owner = 0;
    xcb_atom_t m_selection = 0;
};

// The root's children from the bottom of the stack to the top.
QList<xcb_window_t> stackingOrder();
// The child of the root that holds `window` (the window itself, or its window manager's
// frame).
xcb_window_t topLevelOf(xcb_window_t window);
// The first viewable window whose title, as a window manager shows it (_NET_WM_NAME, else
// WM_NAME), holds `title`, in the tree's order; its id as xdotool names windows, or empty.
// xdotool's own search reads WM_NAME alone, where some browsers put only their name, not
// the page's title.
QString visibleWindowTitled(const QString &title);
// Where the menu that shows is on the screen, the topmost where several do (a submenu):
// a viewable top-level window of a menu's type, as the toolkits mark their popup and menu
// bar menus; none while none shows.
std::optional<QRect> shownMenu();
// The colour the screen shows at `point`.
QColor screenPixel(QPoint point);

} // namespace Velmo::Testing
