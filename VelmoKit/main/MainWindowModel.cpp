/*
 * Fronts AppState and AuthManager for the main window's QML. The selected tab is stored only in
 * AppState and re-signalled here, and the account properties follow three AuthManager signals. The
 * services are held by reference, so they must outlive this model. The writing caches and the
 * settings services are plain pointers that are set after construction.
 */
#include "main/MainWindowModel.h"

#include "core/AppState.h"
#include "core/AuthManager.h"
#include "main/SidebarPages.h"
#include "onboarding/AvatarInitial.h"

namespace Velmo {

MainWindowModel::MainWindowModel(AppState &appState, AuthManager &auth, Clock &clock, UrlOpener &urlOpener,
                                 QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_auth(auth)
    , m_clock(clock)
    , m_urlOpener(urlOpener)
{
    // Forwarding keeps selectedTab current whoever writes the tab, not only select().
    connect(&m_appState, &AppState::selectedSidebarTabChanged, this, &MainWindowModel::selectedTabChanged);
    // All three feed one signal, because isAuthenticated and accountInitial both notify through
    // accountChanged.
    for (auto changed : {&AuthManager::isAuthenticatedChanged, &AuthManager::displayNameChanged, &AuthManager::userEmailChanged})
        connect(&m_auth, changed, this, &MainWindowModel::accountChanged);
}

// Keeps only the addresses and owns neither cache. Both stay null until this is called.
void MainWindowModel::setWritingServices(LanguageConfigurationCache &languages, PromptTemplateCache &promptTemplates)
{
    m_languages = &languages;
    m_promptTemplates = &promptTemplates;
}

QObject *MainWindowModel::appStateObject() const
{
    return &m_appState;
}

QObject *MainWindowModel::authManagerObject() const
{
    return &m_auth;
}

// Rebuilt from sidebarPages() on every read. The property is CONSTANT, so QML is never told of a
// later change.
QVariantList MainWindowModel::pages() const
{
    QVariantList pages;
    for (const SidebarPage &page : sidebarPages()) {
        pages.append(QVariantMap{{QStringLiteral("tab"), int(page.tab)},
                                 {QStringLiteral("label"), page.label},
                                 {QStringLiteral("tooltip"), page.tooltip},
                                 {QStringLiteral("icon"), page.icon},
                                 {QStringLiteral("selectedIcon"), page.selectedIcon}});
    }
    return pages;
}

int MainWindowModel::selectedTab() const
{
    return int(m_appState.selectedSidebarTab());
}

bool MainWindowModel::isAuthenticated() const
{
    return m_auth.isAuthenticated();
}

QString MainWindowModel::accountInitial() const
{
    // The initial comes from the display name and the email together, as avatarInitial chooses.
    return avatarInitial(m_auth.displayName(), m_auth.userEmail());
}

void MainWindowModel::select(int tab)
{
    // Any int outside dashboard to help, such as -1 from QML, is dropped without a signal. Any int
    // between the two is taken as a tab.
    if (tab < int(SidebarTab::dashboard) || tab > int(SidebarTab::help))
        return;
    m_appState.setSelectedSidebarTab(SidebarTab(tab));
}

} // namespace Velmo
