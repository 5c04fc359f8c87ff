/*
 * Asks the owner of a selection for its TIMESTAMP target on a connection made for the call. It
 * creates a 1×1 input-only window, asks for the conversion into a property of it and polls the
 * socket for the SelectionNotify until a deadline. The deadline is fixed before connecting, so the
 * time spent connecting counts against answerBound. The answer is read as one 32-bit item and the
 * property deleted. The connection is closed on every return.
 */
#include "platform/linux/X11SelectionTimestamp.h"

#include "platform/linux/XcbAtoms.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Velmo {

namespace {

// xcb's replies and events are malloc'ed and freed with std::free.
template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The SelectionNotify for `window`, or null once `deadline` has passed or the connection broke.
Reply<xcb_selection_notify_event_t> awaitNotify(xcb_connection_t *xcb, xcb_window_t window,
                                                std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(xcb)) {
            auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            // Events of other types or for other windows are freed and dropped.
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY && notify->requestor == window)
                return {notify, &std::free};
            std::free(event);
        }
        if (xcb_connection_has_error(xcb))
            return {nullptr, &std::free};
        // Rounded up, so 0.4 ms left polls for 1 ms rather than returning early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return {nullptr, &std::free};
        pollfd socket{xcb_get_file_descriptor(xcb), POLLIN, 0};
        poll(&socket, 1, int(std::min<long long>(left, INT_MAX)));
    }
}

} // namespace

std::optional<std::uint32_t> selectionTimestamp(const QByteArray &selection, std::chrono::milliseconds answerBound)
{
    const auto deadline = std::chrono::steady_clock::now() + answerBound;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                            &xcb_disconnect);
    xcb_connection_t *xcb = connection.get();
    if (xcb_connection_has_error(xcb))
        return std::nullopt;
    // Selection, target and property, in the order xcb_convert_selection takes them; any not
    // interned ends the call.
    const std::vector<xcb_atom_t> atoms =
        internAtoms(xcb, {selection, QByteArrayLiteral("TIMESTAMP"), QByteArrayLiteral("VELMO_SELECTION_TIME")});
    if (std::find(atoms.begin(), atoms.end(), xcb_atom_t(XCB_NONE)) != atoms.end())
        return std::nullopt;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    const xcb_window_t window = xcb_generate_id(xcb);
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    // Asks at CurrentTime, as no event of this connection gives a time to ask at.
    xcb_convert_selection(xcb, window, atoms[0], atoms[1], atoms[2], XCB_CURRENT_TIME);
    xcb_flush(xcb);
    const Reply<xcb_selection_notify_event_t> notify = awaitNotify(xcb, window, deadline);
    // A property of None means the owner refused, or nobody owns the selection.
    if (!notify || notify->property == XCB_NONE)
        return std::nullopt;
    // Asks for one 32-bit item (offset 0, length 1) and deletes the property once read.
    const Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 1, window, notify->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                               nullptr),
        &std::free);
    // An INTEGER of 32 bits; xterm and a few others say TIMESTAMP for its type.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4)
        return std::nullopt;
    std::uint32_t time = 0;
    std::memcpy(&time, xcb_get_property_value(property.get()), sizeof time);
    // A time of 0 is CurrentTime, "whenever", not a time the owner took it.
    if (time == XCB_CURRENT_TIME)
        return std::nullopt;
    return time;
}

} // namespace Velmo
