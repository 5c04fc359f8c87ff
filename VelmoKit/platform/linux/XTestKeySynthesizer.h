// Ctrl+C and Ctrl+V into the focused X11 window through the XTest extension. Modifier keys
// the user still holds (the Alt of an Alt+Space hotkey) are lifted for the shortcut and
// pressed again after it, so the target sees exactly Ctrl and the letter. Uses the X
// connection of the Qt xcb platform. Main thread.
#pragma once

#include "platform/KeySynthesizer.h"

namespace Velmo {

class XTestKeySynthesizer final : public KeySynthesizer {
public:
    bool send(EditShortcut shortcut) override;
};

} // namespace Velmo
