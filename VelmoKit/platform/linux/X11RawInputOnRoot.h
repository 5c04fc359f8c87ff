// The raw input (XInput 2) that a listener hears from the root window while it needs it.
// The server keeps one selection for each client, window and device, and a later one
// replaces the earlier: one listener on a connection at a time selects it (see
// X11UserActions).
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <optional>

namespace Velmo {

// The XInput extension's opcode, which its events carry; none when the server lacks it.
inline std::optional<std::uint8_t> xinputOpcode(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (!xinput || !xinput->present)
        return std::nullopt;
    return xinput->major_opcode;
}

// Selects the presses of keys and buttons, the keys' releases too with `releases`, or with
// `hear` false nothing, without flushing.
inline void selectRawInputOnRoot(xcb_connection_t *connection, bool hear, bool releases)
{
    // Raw events come to the root alone, for every key and button, whoever has the focus
    // or a grab.
    struct {
        xcb_input_event_mask_t header;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                hear ? XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
                           | (releases ? XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE : 0u)
                     : 0u};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_input_xi_select_events(connection, screen->root, 1, &selection.header);
}

} // namespace Velmo
