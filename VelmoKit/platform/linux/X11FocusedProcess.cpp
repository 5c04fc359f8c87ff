#include "platform/linux/X11FocusedProcess.h"

#include "platform/linux/X11WindowProcess.h"
#include "platform/linux/XcbAtoms.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A 32-bit property of `window` of `type`, if it has one.
std::optional<quint32> cardinalProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type)
{
    if (property == XCB_NONE)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

} // namespace

X11FocusedProcess::X11FocusedProcess()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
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
    xcb_window_t window = x11FocusedWindow(m_connection).value_or(XCB_NONE);
    if (window == XCB_NONE || window == m_root)
        window = cardinalProperty(m_connection, m_root, m_activeWindow, XCB_ATOM_WINDOW).value_or(XCB_NONE);
    if (window == XCB_NONE)
        return std::nullopt;
    return x11WindowProcess(m_connection, window);
}

} // namespace Velmo
