// Whether a session's text may go into a program whose paste reaches what runs there as
// typed input (a terminal: see TerminalPasteKeys). Typed there, a command's result cannot
// replace the selection it was meant for (a terminal's selection is its output, and a pager
// or an editor's normal mode takes each letter as a command of its own), and a control
// character is a key the program did not ask for: a line break is a Return (it runs what
// came before it), ^C interrupts it, an escape starts a key sequence. Such a text is kept
// for the user's own paste instead; every other text is pasted as usual.
#pragma once

#include "platform/TerminalPasteKeys.h"
#include "session/TextInserter.h"

#include <QString>

#include <optional>

namespace Velmo {

// `where`: the focused terminal's paste key; none for any other program.
bool keptFromTypedPaste(const std::optional<TerminalPasteKey> &where, PasteIntent intent, const QString &text);

} // namespace Velmo
