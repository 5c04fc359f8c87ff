#include "platform/linux/X11ClipboardOwnerCheck.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Velmo {

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

X11ClipboardOwnerCheck::X11ClipboardOwnerCheck()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    m_connection = connection;
    m_window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    m_clipboard = atomNamed(connection, "CLIPBOARD");
    m_targets = atomNamed(connection, "TARGETS");
    m_property = atomNamed(connection, "VELMO_CLIPBOARD_CHECK");
}

X11ClipboardOwnerCheck::~X11ClipboardOwnerCheck()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11ClipboardOwnerCheck::ownerAnswers(std::chrono::milliseconds bound)
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return true;
    // Answers to earlier checks that came too late.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(m_connection))
        free(stale);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr), &free);
    if (!owner || owner->owner == XCB_NONE)
        return true;

    xcb_convert_selection(m_connection, m_window, m_clipboard, m_targets, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const bool answer = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            free(event);
            if (answer) {
                xcb_delete_property(m_connection, m_window, m_property);
                xcb_flush(m_connection);
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(m_connection))
            return false;
        pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&socket, 1, int(left.count()));
    }
}

} // namespace Velmo
