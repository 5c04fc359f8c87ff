#include "platform/linux/X11WindowHints.h"

#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/XcbAtoms.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace Velmo {

void showOnAllWorkspaces(QWindow &window)
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());

    const std::vector<xcb_atom_t> atoms =
        internAtoms(connection, {"_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY"});
    const xcb_atom_t desktop = atoms[0], state = atoms[1], sticky = atoms[2];
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Qt adds its own states (above) to this list when it maps the window.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(connection);
}

bool compositingManagerRunning()
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return true;
    // Qt's connection was opened on the display's default screen, the one DISPLAY names.
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    free(host);
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    const auto cookie = xcb_get_selection_owner(connection, internAtom(connection, selection));
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

} // namespace Velmo
