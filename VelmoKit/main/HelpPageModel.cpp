#include "main/HelpPageModel.h"

#include "core/AppState.h"
#include "main/HelpRules.h"
#include "main/MainWindowModel.h"
#include "ui/kit/Keycaps.h"

namespace Velmo {

HelpPageModel::HelpPageModel(QObject *parent)
    : QObject(parent)
{
}

void HelpPageModel::setMainWindow(MainWindowModel *mainWindow)
{
    if (m_mainWindow == mainWindow)
        return;
    if (m_mainWindow)
        disconnect(&m_mainWindow->appState(), nullptr, this, nullptr);
    m_mainWindow = mainWindow;
    if (m_mainWindow) {
        const AppState &state = m_mainWindow->appState();
        for (auto inputChanged : {&AppState::hasMicPermissionChanged, &AppState::hasAccessibilityPermissionChanged,
                                  &AppState::hotkeyModeChanged})
            connect(&state, inputChanged, this, &HelpPageModel::changed);
    }
    Q_EMIT changed();
}

int HelpPageModel::hotkeyMode() const
{
    return m_mainWindow ? int(m_mainWindow->appState().hotkeyMode()) : 0;
}

QStringList HelpPageModel::hotkeyKeys() const
{
    return m_mainWindow ? hotkeySummaryKeys(m_mainWindow->appState().hotkeyMode()) : QStringList();
}

bool HelpPageModel::hasMicPermission() const
{
    return m_mainWindow && m_mainWindow->appState().hasMicPermission();
}

bool HelpPageModel::hasAccessibilityPermission() const
{
    return m_mainWindow && m_mainWindow->appState().hasAccessibilityPermission();
}

QUrl HelpPageModel::supportMailUrl() const
{
    return Velmo::supportMailUrl();
}

void HelpPageModel::openSettings()
{
    if (m_mainWindow)
        m_mainWindow->select(int(SidebarTab::settings));
}

} // namespace Velmo
