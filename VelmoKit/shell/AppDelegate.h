// The application delegate: from the first launch callback to termination it decides
// what the user sees and when the session driver runs. It applies the login item, builds
// the tray, makes the session driver (not started), copies the permissions into AppState,
// restores the stored sign-in and routes to onboarding, sign-in, the tray alone or the
// main window on Settings. It starts the driver at most once per signed-in period, stops
// it at sign-out and quit, and handles reopen requests and sign-in callback URLs.
//
// The composition root makes one for the life of the process; main thread only. Work
// after a fade or a restore is posted and holds the delegate weakly.
#pragma once

#include "foundation/Task.h"
#include "shell/ShellRouting.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Velmo {

class AppState;
class ApplicationActivation;
class AuthManager;
class LanguageConfigurationCache;
class Orchestrator;
class PermissionChecks;
class PromptTemplateCache;
class ShellWindows;

struct AppDelegateServices {
    AppState &appState;
    AuthManager &auth;
    LanguageConfigurationCache &languages;
    PromptTemplateCache &promptTemplates;
    PermissionChecks &permissions;
    ApplicationActivation &activation;
    ShellWindows &windows;
    // Makes the session driver; called once, at launch.
    std::function<std::unique_ptr<Orchestrator>()> makeSessionDriver;
    // Builds the tray icon and its menu (which starts the updater); called once, at launch.
    std::function<void()> setUpStatusItem;
    // Whether the desktop shows the tray icon now. Without one, a start-up that would
    // show no window shows the main window: the app is never running unseen. Empty: shown.
    std::function<bool()> trayIconShown;
    // Asks the application to quit; it then calls handleWillTerminate.
    std::function<void()> terminate;
    // The scheme sign-in callbacks arrive on, as configured ("velmo" when empty).
    QString urlScheme;
    // Takes over start-up when the program must be installed first; false lets it go on.
    std::function<bool()> runInstallerPreflight;
};

class AppDelegate final : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(AppDelegateServices services, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Launch callbacks, in the order the application calls them.
    void willFinishLaunching();
    void finishLaunching();
    void handleDidBecomeActive();
    void handleWillTerminate();

    // A click on the launcher while running; false declines it.
    bool handleReopen(bool hasVisibleWindows);
    // URLs delivered to the application, exactly as they arrived.
    void handleOpenURLs(const QStringList &urls);

    // Tray actions.
    void openMainWindow();
    void openSettingsTab();
    void quitApp();

    // Window requests; each lands on the step the user has not finished yet.
    void showOnboardingWindow(bool forceFront);
    void showSignInWindow(bool forceFront);
    void showMainWindow(bool forceFront);

    // The session driver's state, for the views and tests.
    Orchestrator *sessionDriver() const { return m_orchestrator.get(); }
    bool sessionDriverStarted() const { return m_orchestratorStarted; }
    bool installPreflightRunning() const { return m_installPreflightRunning; }

    // Start-up's restore and route, as one task, and the refreshes started since (the
    // composition root waits for them before it reports the started state).
    const std::optional<TaskHandle<void>> &startupTask() const { return m_startupTask; }
    std::vector<TaskHandle<void>> pendingTasks() const { return m_tasks; }

Q_SIGNALS:
    // After start-up's routing (or onboarding's restore) has run.
    void startupRouted();
    // The installer took over start-up; the installed copy will run instead of this one.
    void installerTookOver();

private:
    void routeAfterSessionRestore();
    void handleSignedInChanged();
    void handleSignedOut();
    void handleTutorialActivated();
    void finishOnboarding();
    void finishOnboardingAfterFade();
    void completeSignIn();
    void bringAuthWindowToFront();
    void refreshPermissions();
    void startSessionDriverOnce();
    void stopSessionDriver();
    void refreshLanguagesAndTemplate();
    void bringForward(ShellWindow window, bool forceFront);
    // Runs `work` as a main-thread task that ends with this object.
    template<class Work>
    void spawn(Work work);

    AppDelegateServices m_services;
    std::unique_ptr<Orchestrator> m_orchestrator;
    bool m_orchestratorStarted = false;
    bool m_installPreflightRunning = false;
    bool m_wasSignedIn = false;
    std::optional<TaskHandle<void>> m_startupTask;
    std::vector<TaskHandle<void>> m_tasks;
};

} // namespace Velmo
