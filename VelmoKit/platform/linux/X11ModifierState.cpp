#include "platform/linux/X11ModifierState.h"

#include <cstdlib>

namespace Velmo {

bool X11ModifierState::isKeyDown(PhysicalKey key) const
{
    if (!m_connection)
        return false;
    xcb_connection_t *xcb = m_connection->xcb();
    auto *keymap = xcb_query_keymap_reply(xcb, xcb_query_keymap(xcb), nullptr);
    m_connection->dispatchSoon();
    if (!keymap)
        return false;
    bool down = false;
    for (xcb_keycode_t code : m_connection->keycodes(key))
        down = down || (keymap->keys[code / 8] & (1 << (code % 8)));
    std::free(keymap);
    return down;
}

} // namespace Velmo
