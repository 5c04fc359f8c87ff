#include "session/TypedPasteRule.h"

#include <algorithm>

namespace Velmo {

namespace {

// A line feed (xterm and its kin make it the Return key's carriage return), a tab, ^C, an
// escape, a delete and the C1 controls alike: each reaches the program as a key.
bool holdsAControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

bool keptFromTypedPaste(const std::optional<TerminalPasteKey> &where, PasteIntent intent, const QString &text)
{
    if (!where || !where->pastesAsTyping)
        return false;
    return intent == PasteIntent::overTheSelection || holdsAControlCharacter(text);
}

} // namespace Velmo
