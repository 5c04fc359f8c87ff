#include "session/TypedPasteRule.h"

namespace Velmo {

bool keptFromTypedPaste(const std::optional<TerminalPasteKey> &where, PasteIntent intent, const QString &text)
{
    if (!where || !where->pastesAsTyping)
        return false;
    // xterm and its kin turn a line feed into the Return key's carriage return.
    const bool breaksALine = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    return intent == PasteIntent::overTheSelection || breaksALine;
}

} // namespace Velmo
