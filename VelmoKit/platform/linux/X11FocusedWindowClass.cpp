#include "platform/linux/X11FocusedWindowClass.h"

#include "platform/linux/PseudoTerminalMaster.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11WindowProcess.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A window's WM_CLASS: its instance and class names; empty when it has none.
QStringList windowClassOf(xcb_connection_t *connection, xcb_window_t window)
{
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                               nullptr),
        &std::free);
    if (!property || property->format != 8)
        return {};
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(property.get())),
                           xcb_get_property_value_length(property.get()));
    QStringList names;
    for (const QByteArray &name : value.split('\0')) {
        if (!name.isEmpty())
            names.append(QString::fromLatin1(name));
    }
    return names;
}

} // namespace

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
        names = windowClassOf(connection, window);
        return !names.isEmpty();
    });
    return names;
}

} // namespace Velmo
