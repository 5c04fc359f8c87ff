#include "platform/linux/X11FocusedProcess.h"

#include "platform/linux/X11WindowProcess.h"
#include "platform/linux/XcbAtoms.h"

#include <xcb/xcb.h>

namespace Velmo {

X11FocusedProcess::X11FocusedProcess()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_activeWindow = internAtom(connection, QByteArrayLiteral("_NET_ACTIVE_WINDOW"));
}

X11FocusedProcess::~X11FocusedProcess()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<qint64> X11FocusedProcess::focusedProcess()
{
    if (!m_connection)
        return std::nullopt;
    const std::optional<xcb_window_t> window = x11FocusedOrActiveWindow(m_connection, m_activeWindow);
    if (!window)
        return std::nullopt;
    return x11WindowProcess(m_connection, *window);
}

} // namespace Velmo
