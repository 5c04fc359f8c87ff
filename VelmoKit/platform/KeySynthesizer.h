// Synthetic key presses into whatever window has the keyboard focus: the copy and paste
// shortcuts, and the paste keys of terminals and editors with keys of their own (where
// Ctrl+C interrupts the running program or starts a command, and Ctrl+V inserts the next
// key literally or scrolls; see TerminalPasteKeys). XTestKeySynthesizer
// (platform/linux) sends them through XTest; ScriptedKeySynthesizer lets a test play the
// application that receives them.
#pragma once

#include <functional>
#include <vector>
#include <utility>

namespace Velmo {

enum class EditShortcut {
    copy,           // Ctrl+C
    paste,          // Ctrl+V
    terminalPaste,  // Ctrl+Shift+V: pastes the clipboard in most terminals
    selectionPaste, // Shift+Insert: pastes the PRIMARY selection in xterm and urxvt
};

// The shortcut's keys as a user reads them on the keyboard, the same in every language.
constexpr const char *editShortcutKeys(EditShortcut shortcut)
{
    switch (shortcut) {
    case EditShortcut::copy:
        return "Ctrl+C";
    case EditShortcut::paste:
        return "Ctrl+V";
    case EditShortcut::terminalPaste:
        return "Ctrl+Shift+V";
    case EditShortcut::selectionPaste:
        return "Shift+Insert";
    }
    return "Ctrl+V";
}

class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;
    // Presses and releases the shortcut with exactly its own modifiers, whatever keys the
    // user still holds. False when the keys could not be sent.
    virtual bool send(EditShortcut shortcut) = 0;
};

class ScriptedKeySynthesizer final : public KeySynthesizer {
public:
    bool send(EditShortcut shortcut) override
    {
        if (refuses)
            return false;
        sent.push_back(shortcut);
        if (echo)
            echo(shortcut);
        if (onSend)
            onSend(shortcut);
        return true;
    }
    // As when the X server refuses synthetic input.
    bool refuses = false;

    // The desktop hearing each key sent, before any program it reaches acts on it.
    std::function<void(EditShortcut)> echo;
    std::function<void(EditShortcut)> onSend;
    std::vector<EditShortcut> sent;
};

} // namespace Velmo
