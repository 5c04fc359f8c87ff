#include "platform/linux/GnomeAccessibilitySettingsPane.h"

#include "platform/linux/AssistiveTechnologySwitch.h"

#include <QProcess>
#include <QStandardPaths>

namespace Velmo {

std::optional<QString> GnomeAccessibilitySettingsPane::turnOnAssistiveTechnologies()
{
    return AssistiveTechnologySwitch::turnOn();
}

bool GnomeAccessibilitySettingsPane::open()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {QStringLiteral("universal-access")});
}

} // namespace Velmo
