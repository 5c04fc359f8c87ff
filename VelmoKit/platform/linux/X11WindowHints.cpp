#include "platform/linux/X11WindowHints.h"

#include "platform/linux/QtXcbConnection.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace Velmo {

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

} // namespace

void showOnAllWorkspaces(QWindow &window)
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());

    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Qt adds its own states (above) to this list when it maps the window.
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, 1, &sticky);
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
    const auto cookie = xcb_get_selection_owner(connection, atom(connection, selection.constData()));
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

} // namespace Velmo
