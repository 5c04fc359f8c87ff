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

// Every shell window's title.
QString shellWindowTitle();

} // namespace Velmo
