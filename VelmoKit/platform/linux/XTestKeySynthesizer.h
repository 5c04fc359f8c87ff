// The edit shortcuts (Ctrl+C, Ctrl+V, a terminal's paste key) into the focused X11 window
// through the XTest extension. Modifier keys the user still holds (the Alt of an Alt+Space
// hotkey) are lifted for the shortcut and pressed again after it, so the target sees
// exactly the shortcut's modifiers and key. Main thread.
//
// Given the hotkey's connection, the keys go out on it, in one batch with giving back the
// keyboard should a grab of that connection hold it: the first auto-repeat of a held
// Ctrl+Space takes the hotkey's grab again, and until the main thread reads that repeat
// and hands the keyboard back, every key would come to us instead of the focused window.
// Without one, the keys go out on the Qt xcb platform's connection.
#pragma once

#include "platform/KeySynthesizer.h"

#include <memory>

namespace Velmo {

class X11Connection;

class XTestKeySynthesizer final : public KeySynthesizer {
public:
    explicit XTestKeySynthesizer(std::shared_ptr<X11Connection> hotkeyConnection = nullptr);
    bool send(EditShortcut shortcut) override;

private:
    std::shared_ptr<X11Connection> m_hotkeyConnection;
};

} // namespace Velmo
