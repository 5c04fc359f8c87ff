// The event code of the X server's notices that a selection has a new owner (XFixes), as
// a connection receives them once it has asked for them (Qt's own does for the clipboard
// and PRIMARY).
#pragma once

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace Velmo {

// None when the server lacks the extension.
inline std::optional<std::uint8_t> xfixesSelectionNotifyEvent(xcb_connection_t *connection)
{
    const char name[] = "XFIXES";
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> extension(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr),
        &std::free);
    if (!extension || !extension->present)
        return std::nullopt;
    return std::uint8_t(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}

} // namespace Velmo
