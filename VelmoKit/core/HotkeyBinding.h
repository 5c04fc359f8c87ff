// What each hotkey mode means on this platform's keyboard: the key, the modifier that
// must be held with it, how it is detected, and the name the user sees. "fn" has no key
// here (the Fn key never reaches Linux), so it is the right Ctrl key. The views draw
// their keycaps from the same binding, so they show the key the user really presses.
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
    // A single key on the right-hand side of the keyboard.
    bool isRightHandKey() const;
};

HotkeyBinding hotkeyBinding(HotkeyMode mode);

// The word printed on the key: "Ctrl", "Alt", "Super", "Space"; left and right keys alike.
QString keyCapLabel(PhysicalKey key);
// The word printed on the key that sets the modifier flag: "Ctrl", "Alt", "Super", "Shift".
QString modifierKeyCapLabel(quint32 modifierFlag);

// The keys as printed on this platform's keyboards: "Right Ctrl", "Alt + Space".
QString hotkeyKeyName(HotkeyMode mode);

} // namespace Velmo
