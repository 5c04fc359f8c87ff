#include "main/HomePageModel.h"

#include "core/AppState.h"
#include "foundation/Clock.h"
#include "main/HomeRules.h"
#include "main/MainWindowModel.h"

#include <QLocale>

namespace Velmo {

HomePageModel::HomePageModel(QObject *parent)
    : QObject(parent)
{
}

void HomePageModel::setMainWindow(MainWindowModel *mainWindow)
{
    if (m_mainWindow == mainWindow)
        return;
    if (m_mainWindow)
        disconnect(&m_mainWindow->appState(), nullptr, this, nullptr);
    m_mainWindow = mainWindow;
    if (m_mainWindow) {
        const AppState &state = m_mainWindow->appState();
        for (auto inputChanged : {&AppState::hasMicPermissionChanged, &AppState::hasAccessibilityPermissionChanged,
                                  &AppState::hotkeyModeChanged, &AppState::diraModeEnabledChanged,
                                  &AppState::weeklyWordCountChanged})
            connect(&state, inputChanged, this, &HomePageModel::changed);
    }
    Q_EMIT changed();
}

qint64 HomePageModel::words() const
{
    return m_mainWindow ? m_mainWindow->appState().weeklyWordCount() : 0;
}

bool HomePageModel::permissionsReady() const
{
    return m_mainWindow && m_mainWindow->appState().hasMicPermission()
           && m_mainWindow->appState().hasAccessibilityPermission();
}

QString HomePageModel::greeting() const
{
    if (!m_mainWindow)
        return {};
    return greetingText(m_mainWindow->clock().now().toLocalTime().time().hour());
}

QString HomePageModel::wordCount() const
{
    return QLocale().toString(words());
}

QString HomePageModel::wordCountAccessibleName() const
{
    //% "%1 words written this week"
    return qtTrId("home.value.a11y").arg(QLocale().toString(words()));
}

QString HomePageModel::summary() const
{
    if (!m_mainWindow)
        return {};
    return homeSummary(permissionsReady(), words(), m_mainWindow->appState().hotkeyMode());
}

QVariantList HomePageModel::chips() const
{
    QVariantList list;
    if (!m_mainWindow)
        return list;
    const AppState &state = m_mainWindow->appState();
    for (const HomeChip &chip : homeChips(state.hotkeyMode(), permissionsReady(), state.diraModeEnabled())) {
        list.append(QVariantMap{{QStringLiteral("symbol"), chip.symbol},
                                {QStringLiteral("title"), chip.title},
                                {QStringLiteral("tone"), int(chip.tone)}});
    }
    return list;
}

void HomePageModel::openSettings()
{
    if (m_mainWindow)
        m_mainWindow->select(int(SidebarTab::settings));
}

} // namespace Velmo
