#include "platform/linux/X11FocusedProcess.h"

#include "platform/linux/XcbAtoms.h"

#include <xcb/res.h>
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

// The process of the local client that made `window`, as the X server knows it.
std::optional<qint64> clientProcess(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1)
            return qint64(*xcb_res_client_id_value_value(it.data));
    }
    return std::nullopt;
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
    const std::vector<xcb_atom_t> atoms = internAtoms(connection, {"_NET_WM_PID", "_NET_ACTIVE_WINDOW"});
    m_wmPid = atoms[0];
    m_activeWindow = atoms[1];
    const xcb_query_extension_reply_t *resource = xcb_get_extension_data(connection, &xcb_res_id);
    if (resource && resource->present) {
        // The client ids request is in version 1.2.
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr), &std::free);
        m_hasResourceExtension =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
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
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
    xcb_window_t window = focus ? focus->focus : XCB_NONE;
    // 0 is None and 1 PointerRoot: no window of anyone's.
    if (window <= 1 || window == m_root)
        window = cardinalProperty(m_connection, m_root, m_activeWindow, XCB_ATOM_WINDOW).value_or(XCB_NONE);
    if (window == XCB_NONE)
        return std::nullopt;
    if (m_hasResourceExtension) {
        if (std::optional<qint64> process = clientProcess(m_connection, window))
            return process;
    }
    // Bounded: a window tree is never this deep, whatever a program does.
    for (int level = 0; level < 16 && window != XCB_NONE; ++level) {
        if (std::optional<quint32> pid = cardinalProperty(m_connection, window, m_wmPid, XCB_ATOM_CARDINAL); pid && *pid > 0)
            return qint64(*pid);
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr),
                                           &std::free);
        if (!tree || tree->parent == tree->root)
            return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

} // namespace Velmo
