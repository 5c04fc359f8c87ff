/*
 * Answers the Help page's properties from AppState through the window's model. Until that model is
 * set it returns mode 0, an empty key list and false.
 */
#include "main/HelpPageModel.h"

#include "core/AppState.h"
#include "main/HelpRules.h"
#include "platform/UrlOpener.h"
#include "ui/kit/Keycaps.h"

namespace Velmo {

// Re-emits `changed` on the three AppState signals behind the page's values.
HelpPageModel::HelpPageModel(QObject *parent)
    : MainPageModel({&AppState::hasMicPermissionChanged, &AppState::hasAccessibilityPermissionChanged,
                     &AppState::hotkeyModeChanged},
                    parent)
{
}

int HelpPageModel::hotkeyMode() const
{
    return appState() ? int(appState()->hotkeyMode()) : 0;
}

QStringList HelpPageModel::hotkeyKeys() const
{
    return appState() ? hotkeySummaryKeys(appState()->hotkeyMode()) : QStringList();
}

bool HelpPageModel::hasMicPermission() const
{
    return appState() && appState()->hasMicPermission();
}

bool HelpPageModel::hasAccessibilityPermission() const
{
    return appState() && appState()->hasAccessibilityPermission();
}

QUrl HelpPageModel::supportMailUrl() const
{
    return Velmo::supportMailUrl();
}

void HelpPageModel::contactSupport()
{
    // Does nothing while no window model is set.
    if (mainWindow())
        mainWindow()->urlOpener().openUrl(supportMailUrl());
}

} // namespace Velmo
