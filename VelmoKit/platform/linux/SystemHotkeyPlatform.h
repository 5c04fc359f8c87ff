// This desktop's keyboard seams: the X server through one shared connection, and our own
// windows through an application event filter. Without an X11 session (Wayland, no
// display) taps, hot keys and global monitors are refused, saying why.
#pragma once

#include "platform/HotkeyPlatform.h"
#include "platform/KeySynthesizer.h"

#include <memory>

namespace Velmo {

HotkeyPlatform systemHotkeyPlatform();

// The same seams and the key synthesiser on one connection: a shortcut we send while the
// user holds the hotkey must hand back, in the same batch, a keyboard that the hotkey's
// grab holds (see XTestKeySynthesizer).
struct SystemKeyboard {
    HotkeyPlatform hotkeys;
    std::unique_ptr<KeySynthesizer> keySynthesizer;
};
SystemKeyboard systemKeyboard();

} // namespace Velmo
