// The WM_CLASS of the window that has the keyboard focus, read on the Qt xcb platform's
// connection. The focus may sit on a window inside the program's top-level window, which
// alone carries the class: the windows above it are looked at in turn. The program behind
// it is found through X11WindowProcess. Main thread.
#pragma once

#include "platform/FocusedWindowClass.h"

namespace Velmo {

class X11FocusedWindowClass final : public FocusedWindowClass {
public:
    QStringList focusedWindowClass() override;
    bool focusedProgramRunsATerminal() override;
};

} // namespace Velmo
