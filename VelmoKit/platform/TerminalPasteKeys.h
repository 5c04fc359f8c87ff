// Terminals, and how text gets into them. In a terminal Ctrl+C interrupts the program in
// the foreground and Ctrl+V inserts the next key literally, so neither the copy probe nor
// the usual paste key may reach one: a terminal's selection is the PRIMARY selection it
// owns, and text is pasted with the terminal's own paste key.
//
// Terminals with an accessibility bridge (the VTE family: GNOME Terminal, Tilix,
// xfce4-terminal...) say so by their role; the others are known by the class of their
// window (X11's WM_CLASS), from the list in TerminalPasteKeys.cpp, and any other by what
// makes it a terminal: its program holds a pseudo-terminal's master side.
#pragma once

#include "platform/KeySynthesizer.h"

#include <QStringList>

#include <optional>

namespace Velmo {

struct TerminalPasteKey {
    EditShortcut key = EditShortcut::terminalPaste;
    // The key pastes the PRIMARY selection rather than the clipboard: the text must be
    // the PRIMARY selection too.
    bool pastesPrimary = false;

    bool operator==(const TerminalPasteKey &) const = default;
};

// The paste key of a terminal whose accessibility role says it is one.
inline constexpr TerminalPasteKey accessibleTerminalPasteKey{EditShortcut::terminalPaste, false};

// The paste key of a terminal that no list names, known by its pseudo-terminal: Shift+Insert,
// which X terminals bind to pasting PRIMARY (terminology, mlterm) or the clipboard
// (qterminal); with the text in both, either way pastes it. Ctrl+Shift+V is not bound in all.
inline constexpr TerminalPasteKey unlistedTerminalPasteKey{EditShortcut::selectionPaste, true};

// The paste key of the terminal whose window has this class (WM_CLASS's instance and
// class names; either may match, whatever the case); none for any other window.
std::optional<TerminalPasteKey> terminalPasteKeyForWindowClass(const QStringList &windowClass);

} // namespace Velmo
