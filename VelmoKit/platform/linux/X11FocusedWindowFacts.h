// The facts of the focused window, read on the Qt xcb platform's connection: the same window
// the accessibility tree's application is matched by (X11FocusedProcess), its class and
// title from the top-level window it sits in, and its program through X11WindowProcess.
// Only properties the X server holds are read, never the program itself, so a program
// that does not answer costs nothing. Main thread.
#pragma once

#include "platform/FocusedWindowFacts.h"
#include "platform/linux/X11WindowNames.h"

namespace Velmo {

class X11FocusedWindowFacts final : public FocusedWindowFacts {
public:
    std::optional<WindowFacts> focusedWindowFacts() override;

private:
    // Interned at the first read, on the connection it reads through.
    struct Atoms {
        xcb_atom_t activeWindow = XCB_NONE;
        WindowTitleAtoms title;
    };
    std::optional<Atoms> m_atoms;
};

} // namespace Velmo
