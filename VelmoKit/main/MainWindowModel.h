// The main window's state: which page is shown (AppState's selected tab, written by the
// sidebar, the pages and the shell alike) and who the account button shows. Made by the
// composition root with the shared services and handed to the view; the pages' models
// reach AppState and the clock through it. Main thread.
#pragma once

#include "core/AppEnums.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class AppState;
class AuthManager;
class Clock;
struct SettingsServices;
class LanguageConfigurationCache;
class PromptTemplateCache;
class UrlOpener;

class MainWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application with its shared services")

    Q_PROPERTY(QObject *appState READ appStateObject CONSTANT)
    Q_PROPERTY(QObject *authManager READ authManagerObject CONSTANT)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY accountChanged)
    Q_PROPERTY(QString accountInitial READ accountInitial NOTIFY accountChanged)

public:
    // `urlOpener` opens the mail to support in the desktop's mail application.
    MainWindowModel(AppState &appState, AuthManager &auth, Clock &clock, UrlOpener &urlOpener, QObject *parent = nullptr);

    AppState &appState() const { return m_appState; }
    Clock &clock() const { return m_clock; }
    UrlOpener &urlOpener() const { return m_urlOpener; }
    // What the Settings page needs besides AppState; none leaves its services out.
    const SettingsServices *settingsServices() const { return m_settingsServices; }
    void setSettingsServices(const SettingsServices *services) { m_settingsServices = services; }
    AuthManager &auth() const { return m_auth; }

    // The Writing page's output-language catalogue and Rire Mode template; none until the
    // application hands them in.
    void setWritingServices(LanguageConfigurationCache &languages, PromptTemplateCache &promptTemplates);
    LanguageConfigurationCache *languages() const { return m_languages; }
    PromptTemplateCache *promptTemplates() const { return m_promptTemplates; }

    // Each page as {tab, label, tooltip, icon, selectedIcon}, in sidebar order.
    QVariantList pages() const;
    int selectedTab() const;
    bool isAuthenticated() const;
    QString accountInitial() const;

    // Shows `tab` (a SidebarTab); the same tab again is stored again but rebuilds nothing.
    Q_INVOKABLE void select(int tab);

Q_SIGNALS:
    void selectedTabChanged();
    void accountChanged();

private:
    QObject *appStateObject() const;
    QObject *authManagerObject() const;

    AppState &m_appState;
    AuthManager &m_auth;
    Clock &m_clock;
    UrlOpener &m_urlOpener;
    const SettingsServices *m_settingsServices = nullptr;
    LanguageConfigurationCache *m_languages = nullptr;
    PromptTemplateCache *m_promptTemplates = nullptr;
};

} // namespace Velmo
