// The class of the window that has the keyboard focus, as its program names it: on X11 the
// WM_CLASS property (instance and class names, e.g. "xterm", "XTerm"), which tells
// terminals, Emacs and gVim apart (see TerminalPasteKeys); and whether its program runs a
// terminal somewhere, which matters only where nothing tells what has the focus.
// X11FocusedWindowClass (platform/linux) reads it from the X server; FixedWindowClass is
// the model tests set. Main thread.
#pragma once

#include <QStringList>

namespace Velmo {

class FocusedWindowClass {
public:
    virtual ~FocusedWindowClass() = default;
    // Empty when no window has the focus, or it names no class.
    virtual QStringList focusedWindowClass() = 0;
    // Whether the program behind the focused window holds the master side of a
    // pseudo-terminal (on Linux, an open /dev/ptmx): what every terminal does, named or not,
    // and so does an editor with a terminal tab (Geany, Kate), whatever has its focus.
    virtual bool focusedProgramRunsATerminal() = 0;
};

class FixedWindowClass final : public FocusedWindowClass {
public:
    QStringList focusedWindowClass() override { return names; }
    bool focusedProgramRunsATerminal() override { return runsATerminal; }
    QStringList names;
    bool runsATerminal = false;
};

} // namespace Velmo
