/*
 * Judges a copy that arrives after the probe gave up, and names each outcome for log lines. The
 * checks run in a fixed order: an ended or non-dictation session, or a copy that is not the
 * selection, is ignored before wordsSent is considered.
 */
#include "session/LateSelection.h"

#include "session/Graphemes.h"

namespace Velmo {

LateSelection judgeLateCopy(const CopyEvidence &copy, const SessionAtLateCopy &session, qsizetype longestSelection)
{
    if (!session.live || !session.dictation)
        return LateSelection::ignored;
    if (copy.copied.trimmed().isEmpty() || judgeCopy(copy) != CopyVerdict::selection)
        return LateSelection::ignored;
    if (session.wordsSent)
        return LateSelection::keepsTheWordsOffIt;
    // Counted in graphemes; a selection exactly at the limit still makes a command.
    if (Graphemes::count(copy.copied) > longestSelection)
        return LateSelection::tooLong;
    return LateSelection::makesACommand;
}

const char *lateSelectionName(LateSelection outcome)
{
    switch (outcome) {
    case LateSelection::ignored:
        return "ignored";
    case LateSelection::makesACommand:
        return "makes_a_command";
    case LateSelection::tooLong:
        return "too_long";
    case LateSelection::keepsTheWordsOffIt:
        return "keeps_the_words_off_it";
    }
    return "ignored";
}

} // namespace Velmo
