// Which keys are physically down right now, asked of the system (the X server's keymap).
#pragma once

#include "platform/KeyboardEvents.h"

namespace Velmo {

class ModifierState {
public:
    virtual ~ModifierState() = default;
    virtual bool isKeyDown(PhysicalKey key) const = 0;
};

} // namespace Velmo
