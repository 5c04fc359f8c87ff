#include "platform/linux/X11FocusedWindowClass.h"

#include "platform/linux/PseudoTerminalMaster.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11WindowNames.h"
#include "platform/linux/X11WindowProcess.h"

#include <xcb/xcb.h>

namespace Velmo {

bool X11FocusedWindowClass::focusedProgramRunsATerminal()
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return false;
    const std::optional<xcb_window_t> window = x11FocusedWindow(connection);
    if (!window)
        return false;
    const std::optional<qint64> pid = x11WindowProcess(connection, *window);
    return pid && holdsPseudoTerminalMaster(pid_t(*pid));
}

QStringList X11FocusedWindowClass::focusedWindowClass()
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return {};
    QStringList names;
    x11WindowOrAncestor(connection, x11FocusedWindow(connection).value_or(XCB_NONE), [&](xcb_window_t window) {
        names = x11WindowClass(connection, window);
        return !names.isEmpty();
    });
    return names;
}

} // namespace Velmo
