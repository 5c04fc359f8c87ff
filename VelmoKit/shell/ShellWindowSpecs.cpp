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

QString shellWindowTitle()
{
    return QStringLiteral("Velmo Rire");
}

} // namespace Velmo
