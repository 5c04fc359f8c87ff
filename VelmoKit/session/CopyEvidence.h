// Whether the text a copy probe brought is the selection the user has now. A copy of
// nothing is not always nothing: Kate, KWrite, VS Code, Sublime Text and the JetBrains
// editors copy the current line when nothing is selected. On X11 a selection the user
// makes in an ordinary program (GTK, Qt, Chromium, Firefox, LibreOffice, those editors
// too) is also that program's PRIMARY selection, taken as it was made; a copied line is
// not. So the copy counts only when the program that was asked made it, and the PRIMARY
// selection that program holds, still the user's (made after they last typed there, see
// SelectionAge), is the very text it copied. Without that, the session is a dictation.
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

struct CopyEvidence {
    QString copied;
    // Whether the copy was made by the program asked to copy; none when the clipboard
    // cannot tell programs apart.
    std::optional<bool> copiedByTheAskedProgram;
    // The PRIMARY selection of the program that has the focus, when it holds one that is
    // still the user's; none otherwise (another program or nobody holds it, or it is older
    // than the user's typing there).
    std::optional<QString> focusedProgramsSelection;
};

enum class CopyVerdict {
    selection,
    copiedByAnotherProgram,
    noCurrentSelection,
    selectionDiffers,
};

CopyVerdict judgeCopy(const CopyEvidence &evidence);

// For the "[mode-detect]" lines: "selection", "copied_by_another_program"...
const char *copyVerdictName(CopyVerdict verdict);

} // namespace Velmo
