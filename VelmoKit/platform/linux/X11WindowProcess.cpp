#include "platform/linux/X11WindowProcess.h"

#include "platform/linux/XcbAtoms.h"

#include <xcb/res.h>

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

bool serverTellsProcesses(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_res_id);
    return extension && extension->present;
}

// What the server knows of the client that made `window`: none for a client on another
// machine.
std::optional<pid_t> processByServer(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem; xcb_res_client_id_value_next(&ids)) {
        if (!(ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            || xcb_res_client_id_value_value_length(ids.data) != 1)
            continue;
        const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
        if (pid > 0)
            return pid_t(pid);
    }
    return std::nullopt;
}

// _NET_WM_PID of `window` or the first window above it that has one.
std::optional<pid_t> processByWindowHint(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_atom_t hint = internAtom(connection, QByteArrayLiteral("_NET_WM_PID"));
    if (hint == XCB_NONE)
        return std::nullopt;
    // Bounded: a window tree is never this deep, whatever a program does.
    for (int level = 0; level < 16 && window != XCB_NONE; ++level) {
        Reply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, hint, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (property && property->format == 32 && xcb_get_property_value_length(property.get()) == 4) {
            const std::uint32_t pid = *static_cast<const std::uint32_t *>(xcb_get_property_value(property.get()));
            return pid > 0 ? std::optional<pid_t>(pid_t(pid)) : std::nullopt;
        }
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
                                           &std::free);
        if (!tree || tree->parent == tree->root)
            return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

} // namespace

std::optional<pid_t> processOfWindow(xcb_connection_t *connection, xcb_window_t window)
{
    if (!connection || window == XCB_NONE)
        return std::nullopt;
    if (serverTellsProcesses(connection))
        return processByServer(connection, window);
    return processByWindowHint(connection, window);
}

} // namespace Velmo
