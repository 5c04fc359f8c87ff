// What each hotkey mode means on this platform's keyboard: the key, the modifier that
// must be held with it, how it is detected, and the name the user sees. "fn" has no key
// here (the Fn key never reaches Linux), so it is the right Ctrl key.
#pragma once

#include "core/AppEnums.h"
#include "platform/KeyboardEvents.h"

#include <QString>

namespace Velmo {

struct HotkeyBinding {
    PhysicalKey key;
    // The modifier held with the key (Space modes); 0 for the single-key modes.
    quint32 modifierFlag;

    // Single keys are tapped; modifier+Space combinations are registered as hot keys.
    bool isSingleKey() const { return modifierFlag == 0; }
};

HotkeyBinding hotkeyBinding(HotkeyMode mode);

// The keys as printed on this platform's keyboards: "Right Ctrl", "Alt + Space".
QString hotkeyKeyName(HotkeyMode mode);

} // namespace Velmo
