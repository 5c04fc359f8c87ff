// Terminals, and the other programs whose Ctrl+C and Ctrl+V are not copy and paste, and
// how text gets into them. In a terminal Ctrl+C interrupts the program in the foreground
// and Ctrl+V inserts the next key literally; in Emacs Ctrl+C starts a command and Ctrl+V
// scrolls; in gVim's insert mode Ctrl+V inserts the next key literally. So neither the copy
// probe nor the usual paste key may reach one: its selection is the PRIMARY selection it
// owns, and text is pasted with its own paste key.
//
// What has the keyboard focus decides: a terminal's window, by its class (X11's WM_CLASS)
// from the list in TerminalPasteKeys.cpp (the editors with keys of their own too), or a
// terminal widget, by its accessibility role. A paste key is known only from the list: the
// role says nothing of it (termit's terminal has the role, and does not bind Ctrl+Shift+V).
// A key such a program does not bind reaches the program running in it as an escape
// sequence (cool-retro-term passes Shift+Insert on as "ESC[2;2~") or makes its next key
// literal, so only a key known to paste there is sent.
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
    // The program gives PRIMARY a region the user has dropped (Emacs on C-g or a click,
    // gVim on leaving visual mode, Kate's editor on a click), taking it anew, or may be one
    // that does: what it holds there is no evidence of a selection now, and it is never read.
    bool keepsDroppedSelections = false;
    // The program is known to bind the key. When not, no key is sent: the text is left
    // where `key` would paste it from, for the user.
    bool known = true;
    // What the key pastes reaches the program running there as if typed: it goes in at the
    // cursor, never over a selection (a terminal's selection is its output), and a line break
    // in it is a Return, unless that program asked for bracketed paste, which nobody outside
    // the terminal can see. An editor with keys of its own inserts text as text.
    bool pastesAsTyping = true;

    bool operator==(const TerminalPasteKey &) const = default;
};

// A terminal no list names (known by its role): no key is known, and none is sent. The text
// is left both as PRIMARY and on the clipboard, where Shift+Insert finds it in nearly every
// terminal (PRIMARY in most, the clipboard in Konsole and termit): the key the user is told of.
inline constexpr TerminalPasteKey unlistedTerminalPasteKey{EditShortcut::selectionPaste, true, false, false};

// A program with a pseudo-terminal whose focused widget nobody can see (an editor with a
// terminal tab, without its tree): it may be a terminal, so no key is sent, and it may be an
// editor that keeps a dropped selection in PRIMARY (Kate's), so PRIMARY is not read. The text
// is left as with a terminal on no list.
inline constexpr TerminalPasteKey unknownFocusPasteKey{EditShortcut::selectionPaste, true, true, false};

// A terminal widget no list names, by the toolkit of its program (see
// unlistedTerminalPasteKey): Qt's is Konsole's, which Kate, Dolphin and Yakuake embed, and
// which pastes the clipboard with Ctrl+Shift+V (in Kate, whose editor claims Shift+Insert
// too, Shift+Insert pastes nothing there); any other toolkit's, VTE's among them, takes
// Shift+Insert. Still a key named only, never sent: the role says nothing of the keys bound.
TerminalPasteKey unlistedTerminalPasteKeyFor(const std::optional<QString> &toolkit);

// The paste key of the terminal or editor whose window has this class (WM_CLASS's
// instance and class names; either may match, whatever the case); none for any other window.
std::optional<TerminalPasteKey> terminalPasteKeyForWindowClass(const QStringList &windowClass);

} // namespace Velmo
