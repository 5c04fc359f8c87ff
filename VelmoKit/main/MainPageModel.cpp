/*
 * Keeps a page model connected to the AppState of its current window model, moving the connections
 * whenever the window model changes.
 */
#include "main/MainPageModel.h"

#include "core/AppState.h"

namespace Velmo {

MainPageModel::MainPageModel(std::initializer_list<AppStateSignal> inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(inputs)
{
}

void MainPageModel::setMainWindow(MainWindowModel *mainWindow)
{
    if (m_mainWindow == mainWindow)
        return;
    // Only this page's connections to the old AppState are cut, so each value change still fires
    // `changed` just once.
    if (m_mainWindow)
        disconnect(&m_mainWindow->appState(), nullptr, this, nullptr);
    m_mainWindow = mainWindow;
    if (m_mainWindow) {
        for (AppStateSignal input : m_inputs)
            connect(&m_mainWindow->appState(), input, this, &MainPageModel::changed);
    }
    // Emitted on every real switch, including to none, because the source of every property has
    // changed.
    Q_EMIT changed();
}

const AppState *MainPageModel::appState() const
{
    return m_mainWindow ? &m_mainWindow->appState() : nullptr;
}

void MainPageModel::openSettings()
{
    // Goes through select(), which checks the range.
    if (m_mainWindow)
        m_mainWindow->select(int(SidebarTab::settings));
}

} // namespace Velmo
