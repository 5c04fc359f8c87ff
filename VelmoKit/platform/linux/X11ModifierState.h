// The keys down right now, from the X server's keymap.
#pragma once

#include "platform/ModifierState.h"
#include "platform/linux/X11Connection.h"

namespace Velmo {

class X11ModifierState final : public ModifierState {
public:
    // With a null connection no key is ever down.
    explicit X11ModifierState(std::shared_ptr<X11Connection> connection)
        : m_connection(std::move(connection))
    {
    }
    bool isKeyDown(PhysicalKey key) const override;

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace Velmo
