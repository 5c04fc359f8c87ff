/*
 * Tells whether a key is down by checking whether any keycode the shared connection maps it to is
 * pressed.
 */
#include "platform/linux/X11ModifierState.h"

namespace Velmo {

bool X11ModifierState::isKeyDown(PhysicalKey key) const
{
    if (!m_connection)
        return false;
    const bool down = m_connection->isAnyKeyDown(m_connection->keycodes(key));
    m_connection->dispatchSoon();
    return down;
}

} // namespace Velmo
