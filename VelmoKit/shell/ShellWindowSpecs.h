// What each shell window looks like around its view: size, minimum size, title, whether
// it floats, and where its geometry is saved.
#pragma once

#include "shell/ShellRouting.h"

#include <QSize>
#include <QString>

namespace Velmo {

struct ShellWindowSpec {
    QSize size;
    QSize minimumSize; // empty: none
    bool floating = false;
    bool resizable = false;
    // The preference key the window's geometry is saved under; empty: not saved.
    QString geometryKey;
};

ShellWindowSpec shellWindowSpec(ShellWindow window);

// The sizes a window of `spec` takes on a screen whose free area is `room` (in the window's
// own units, a scale factor already applied): none larger than the room, so the whole
// window shows; a window that is not resizable has its size as its least and its most,
// which also makes tiling window managers float it rather than squeeze it.
struct ShellWindowSizes {
    QSize size;
    QSize minimum; // empty: none
    QSize maximum; // empty: none
};
ShellWindowSizes shellWindowSizes(const ShellWindowSpec &spec, QSize room);

// Every shell window's title.
QString shellWindowTitle();

} // namespace Velmo
