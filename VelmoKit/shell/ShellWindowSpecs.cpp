/*
 * Fixed look of each shell window, and the sizes derived from it for a given free area.
 */
#include "shell/ShellWindowSpecs.h"

namespace Velmo {

ShellWindowSpec shellWindowSpec(ShellWindow window)
{
    switch (window) {
    case ShellWindow::onboarding:
        return {QSize(740, 700), QSize(), true, false, QString()};
    case ShellWindow::signIn:
        return {QSize(580, 640), QSize(), false, false, QString()};
    case ShellWindow::main:
        return {QSize(960, 680), QSize(860, 600), false, true, QStringLiteral("VelmoMainWindow")};
    }
    return {};
}

ShellWindowSizes shellWindowSizes(const ShellWindowSpec &spec, QSize room)
{
    // Example: the main window's 960x680 in an 800x600 room becomes 800x600, and its 860x600
    // minimum becomes 800x600 too.
    const QSize size = spec.size.boundedTo(room);
    if (!spec.resizable)
        return {size, size, size};
    return {size, spec.minimumSize.isValid() ? spec.minimumSize.boundedTo(room) : QSize(), QSize()};
}

QString shellWindowTitle()
{
    return QStringLiteral("Velmo Rire");
}

} // namespace Velmo
