#include "platform/AccessibilitySettingsPane.h"

#include <QCoreApplication>

namespace Velmo {

AccessibilityRequest requestAccessibilityAccess(AccessibilitySettingsPane &pane)
{
    const std::optional<QString> failure = pane.turnOnAssistiveTechnologies();
    if (!failure)
        return {AccessibilityRequest::Outcome::turnedOn, {}};
    if (pane.open())
        return {AccessibilityRequest::Outcome::settingsOpened, {}};
    //% "%1 No accessibility settings could be opened either."
    return {AccessibilityRequest::Outcome::manual, qtTrId("permission.accessibility.noSettings").arg(*failure)};
}

QString accessibilityManualSteps(const QString &reason)
{
    //% "Turn on assistive technologies yourself (for example with gsettings set org.gnome.desktop.interface toolkit-accessibility true), sign in again, then click Recheck."
    const QString steps = qtTrId("permission.accessibility.manualSteps");
    return reason.isEmpty() ? steps : reason + QLatin1Char(' ') + steps;
}

} // namespace Velmo
