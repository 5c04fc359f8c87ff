// The raw input (XInput 2) that listeners on the Qt xcb platform's connection hear from the
// root window. The server keeps one selection for each client, window and device, and a
// later one replaces the earlier: every listener on that connection selects this same set.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <optional>

namespace Velmo {

// Selects that set; the XInput extension's opcode, which its events carry, or none when the
// server lacks the extension (and nothing is selected).
inline std::optional<std::uint8_t> selectRawInputOnRoot(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (!xinput || !xinput->present)
        return std::nullopt;
    // Raw events come to the root alone, for every key and button, whoever has the focus
    // or a grab.
    struct {
        xcb_input_event_mask_t header;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
                    | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_input_xi_select_events(connection, screen->root, 1, &selection.header);
    return xinput->major_opcode;
}

} // namespace Velmo
