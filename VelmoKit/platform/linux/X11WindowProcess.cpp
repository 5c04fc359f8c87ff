#include "platform/linux/X11WindowProcess.h"

#include "platform/linux/XcbAtoms.h"

#include <QByteArray>
#include <QSysInfo>

#include <xcb/res.h>

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

Reply<xcb_get_property_reply_t> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type)
{
    return {xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 64), nullptr),
            &std::free};
}

// The window's _NET_WM_PID, when its WM_CLIENT_MACHINE says it runs here: a process id of
// another machine names some other process here.
std::optional<qint64> ownWordForProcess(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    const Reply<xcb_get_property_reply_t> pid = property(connection, window, pidAtom, XCB_ATOM_CARDINAL);
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) != 4)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> machine =
        property(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
    if (!machine || machine->format != 8)
        return std::nullopt;
    const QByteArray host(static_cast<const char *>(xcb_get_property_value(machine.get())),
                          xcb_get_property_value_length(machine.get()));
    if (host != QSysInfo::machineHostName().toLocal8Bit())
        return std::nullopt;
    const auto value = *static_cast<const std::uint32_t *>(xcb_get_property_value(pid.get()));
    return value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<qint64> x11ClientProcess(xcb_connection_t *connection, std::uint32_t resource)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present)
        return std::nullopt;
    xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const Reply<xcb_res_query_client_ids_reply_t> ids(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr),
        &std::free);
    if (!ids)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4)
            return *xcb_res_client_id_value_value(it.data);
    }
    return std::nullopt;
}

std::optional<qint64> x11WindowProcess(xcb_connection_t *connection, xcb_window_t window)
{
    if (std::optional<qint64> process = x11ClientProcess(connection, window))
        return process;
    const xcb_atom_t pidAtom = internAtom(connection, QByteArrayLiteral("_NET_WM_PID"));
    if (pidAtom == XCB_NONE)
        return std::nullopt;
    std::optional<qint64> process;
    x11WindowOrAncestor(connection, window, [&](xcb_window_t candidate) {
        process = ownWordForProcess(connection, candidate, pidAtom);
        return process.has_value();
    });
    return process;
}

bool x11WindowOrAncestor(xcb_connection_t *connection, xcb_window_t window,
                         const std::function<bool(xcb_window_t)> &found)
{
    for (int level = 0; level < 16 && window != XCB_NONE; ++level) {
        if (found(window))
            return true;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
        if (!tree || tree->parent == tree->root)
            return false;
        window = tree->parent;
    }
    return false;
}

std::optional<xcb_window_t> x11FocusedWindow(xcb_connection_t *connection)
{
    const Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    // 0 is None and 1 PointerRoot: no window of anyone's.
    if (!focus || focus->focus <= 1)
        return std::nullopt;
    return focus->focus;
}

std::optional<xcb_window_t> x11FocusedOrActiveWindow(xcb_connection_t *connection, xcb_atom_t activeWindowAtom)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::optional<xcb_window_t> focused = x11FocusedWindow(connection);
    if (focused && *focused != root)
        return focused;
    if (activeWindowAtom == XCB_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> active = property(connection, root, activeWindowAtom, XCB_ATOM_WINDOW);
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) < 4)
        return std::nullopt;
    const auto window = *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get()));
    return window != XCB_NONE ? std::optional<xcb_window_t>(window) : std::nullopt;
}

} // namespace Velmo
