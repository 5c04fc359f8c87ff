// A long day's applications: GTK windows opened one after another, each read as a session
// start reads it (the selection, then the context) and closed again. What the tree keeps of
// them shows in this process's heap.
#pragma once

#include "GtkTarget.h"

#include <malloc.h>

namespace Velmo::Testing {

// Bytes this process has in use on its heap, every arena's.
inline std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// How many bytes the heap grew by per window over `windows` windows, after three that let
// everything read once settle; none, with `failure` set, when a window was not read.
inline std::optional<double> heapGrowthPerGtkWindow(RealDesktop &desktop, int windows, QString &failure)
{
    const auto openReadAndClose = [&desktop, &failure] {
        GtkTarget target;
        if (!target.waitUntilFrontmost(desktop.tree)) {
            failure = QStringLiteral("a window did not come to the front: ") + target.lines().join(QLatin1Char('\n'));
            return false;
        }
        const std::optional<QString> selection = desktop.selectedText();
        const FocusedContext context = desktop.service.captureContext();
        if (selection || context.value(QStringLiteral("windowTitle")) != QStringLiteral("Notes \u2014 GTK")) {
            failure = QStringLiteral("a window was not read as it is");
            return false;
        }
        if (!target.quit()) {
            failure = QStringLiteral("a window did not close");
            return false;
        }
        return true;
    };
    for (int window = 0; window < 3; ++window) {
        if (!openReadAndClose())
            return std::nullopt;
    }
    settle();
    const std::size_t before = heapInUse();
    for (int window = 0; window < windows; ++window) {
        if (!openReadAndClose())
            return std::nullopt;
    }
    settle();
    return (double(heapInUse()) - double(before)) / windows;
}

} // namespace Velmo::Testing
