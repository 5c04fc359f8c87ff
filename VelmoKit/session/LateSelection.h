// What a copy probe's answer that came after the probe gave up does to the session that
// sent it. A busy program (LibreOffice on its own X11 back end) may copy the selection
// seconds late; the session has started as a dictation by then. That copy counts as the
// probe's own would have (see CopyEvidence: the asked program's copy of the very text it
// holds as its current PRIMARY selection), and a selection it shows is not lost to the
// dictation: while what the user said has not gone to be processed, the session becomes a
// command on it (or ends with the too-long message, as at a session's start); once it has
// gone, the dictation's words are not pasted over the selection but left for the user's
// own paste. Nothing changes for a copy that is not the selection, or a session that has
// ended (Esc included).
#pragma once

#include "session/CopyEvidence.h"

#include <QtGlobal>

namespace Velmo {

enum class LateSelection {
    ignored,
    makesACommand,
    tooLong,
    // The words went to be processed as a dictation: they must not replace the selection.
    keepsTheWordsOffIt,
};

// The session that sent the probe, as the late copy finds it.
struct SessionAtLateCopy {
    // Not ended or cancelled.
    bool live = false;
    bool dictation = true;
    // What the user said has gone to be processed (the transcript to the backend, or the
    // audio to the Rire Mode model).
    bool wordsSent = false;
};

LateSelection judgeLateCopy(const CopyEvidence &copy, const SessionAtLateCopy &session, qsizetype longestSelection);

// For the "[mode-detect]" lines: "makes_a_command", "too_long"...
const char *lateSelectionName(LateSelection outcome);

} // namespace Velmo
