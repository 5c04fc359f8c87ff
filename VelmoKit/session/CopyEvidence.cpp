#include "session/CopyEvidence.h"

namespace Velmo {

CopyVerdict judgeCopy(const CopyEvidence &evidence)
{
    if (evidence.copiedByTheAskedProgram == false)
        return CopyVerdict::copiedByAnotherProgram;
    if (!evidence.focusedProgramsSelection)
        return CopyVerdict::noCurrentSelection;
    // Exactly: a line copied where the user once selected that line's text differs from it
    // by the line's end.
    if (*evidence.focusedProgramsSelection != evidence.copied)
        return CopyVerdict::selectionDiffers;
    return CopyVerdict::selection;
}

const char *copyVerdictName(CopyVerdict verdict)
{
    switch (verdict) {
    case CopyVerdict::selection:
        return "selection";
    case CopyVerdict::copiedByAnotherProgram:
        return "copied_by_another_program";
    case CopyVerdict::noCurrentSelection:
        return "no_current_selection";
    case CopyVerdict::selectionDiffers:
        return "selection_differs";
    }
    return "selection";
}

} // namespace Velmo
