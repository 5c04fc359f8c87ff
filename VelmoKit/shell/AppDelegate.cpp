/*
 * Decides what the user sees from launch to quit and when the session driver runs. finishLaunching
 * makes the driver without starting it, then restores the stored sign-in in a start-up task. After
 * that it routes to onboarding, sign-in, the tray or the main window. Later sign-in, sign-out,
 * onboarding, reopen and URL events show a window and start or stop the driver. The driver starts
 * at most once per signed-in period: m_orchestratorStarted blocks a second start until
 * stopSessionDriver clears it. Background refreshes run as main-thread tasks that are cancelled
 * with the delegate, and posted callbacks hold it through a QPointer.
 */
#include "shell/AppDelegate.h"

#include "core/AppState.h"
#include "core/AuthManager.h"
#include "core/LanguageConfigurationCache.h"
#include "core/LocaleInfo.h"
#include "core/PromptTemplateCache.h"
#include "foundation/AppLog.h"
#include "platform/ApplicationActivation.h"
#include "platform/PermissionChecks.h"
#include "session/Orchestrator.h"
#include "shell/ShellWindows.h"

#include <QUrl>

namespace Velmo {

namespace {

// Restores the stored sign-in, then calls `then` unless the delegate went meanwhile.
QCoro::Task<void> restoreThen(QPointer<AppDelegate> delegate, AuthManager &auth, std::function<void()> then,
                              CancellationToken token)
{
    // The result of the restore is not looked at; `then` runs whatever the restore found, and the
    // routing it leads to reads the signed-in state afresh.
    co_await auth.restoreSession(token);
    // The delegate may have been destroyed while the restore was awaited. The QPointer is then
    // null, and `then`, which dereferences it, is skipped.
    if (delegate && then)
        then();
}

// The url and token are taken by value, so the coroutine frame owns them for as long as the
// callback is being handled.
QCoro::Task<void> passCallback(AuthManager &auth, QUrl url, CancellationToken token)
{
    co_await auth.handleAuthCallback(std::move(url), std::move(token));
}

} // namespace

AppDelegate::AppDelegate(AppDelegateServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    connect(&m_services.windows, &ShellWindows::tutorialActivated, this, &AppDelegate::handleTutorialActivated);
    connect(&m_services.windows, &ShellWindows::onboardingFinished, this, &AppDelegate::finishOnboarding);
    connect(&m_services.windows, &ShellWindows::signedIn, this, &AppDelegate::completeSignIn);
}

AppDelegate::~AppDelegate()
{
    // Cancels the restore and every spawned refresh still running, since each was started on
    // behalf of this delegate.
    if (m_startupTask)
        m_startupTask->cancel();
    for (const TaskHandle<void> &task : m_tasks)
        task.cancel();
}

template<class Work>
void AppDelegate::spawn(Work work)
{
    // Finished handles are dropped at each spawn, so the list holds only tasks that may still be
    // running, not every refresh ever started.
    std::erase_if(m_tasks, [](const TaskHandle<void> &task) { return task.isFinished(); });
    m_tasks.push_back(spawnTask(Executor::main(), std::move(work)));
}

void AppDelegate::willFinishLaunching()
{
    // An empty function means there is no preflight. When it returns true, the flag makes
    // finishLaunching, activation and URL handling do nothing.
    if (m_services.runInstallerPreflight && m_services.runInstallerPreflight()) {
        m_installPreflightRunning = true;
        Q_EMIT installerTookOver();
    }
}

void AppDelegate::finishLaunching()
{
    // The installer took over in willFinishLaunching; none of the normal start-up runs in this
    // copy.
    if (m_installPreflightRunning)
        return;
    AppState &state = m_services.appState;
    state.applyLaunchAtLogin();
    if (m_services.setUpStatusItem)
        m_services.setUpStatusItem();
    // The driver is made here but not started; startSessionDriverOnce starts it once routing finds
    // the user signed in. Without a factory it stays null, and every start or stop skips it.
    m_orchestrator = m_services.makeSessionDriver ? m_services.makeSessionDriver() : nullptr;
    refreshPermissions();

    QPointer<AppDelegate> self(this);
    std::function<void()> afterRestore;
    // With onboarding completed, the step after the restore chooses among sign-in, the tray and
    // Settings. Otherwise onboarding is shown at once below, and the restore only refreshes the
    // permissions and emits startupRouted.
    if (state.onboardingCompleted()) {
        state.applyDockPolicy();
        afterRestore = [self] { self->routeAfterSessionRestore(); };
    } else {
        afterRestore = [self] {
            self->refreshPermissions();
            Q_EMIT self->startupRouted();
        };
    }
    // The restore starts before the onboarding window's view places the keyboard: the
    // view sees the sign-in still loading and does not offer it to a reader meanwhile.
    m_startupTask = spawnTask(Executor::main(), [self, &auth = m_services.auth, afterRestore](CancellationToken token) {
        return restoreThen(self, auth, afterRestore, std::move(token));
    });
    if (!state.onboardingCompleted()) {
        // During onboarding the launcher entry always shows, whatever the preference says.
        m_services.activation.setActivationPolicy(ApplicationActivation::Policy::regular);
        showOnboardingWindow(false);
    }

    // Sign-outs: a change of the signed-in state from true to false, seen on a later pass
    // of the event loop. The state at this moment is the starting point, not a change.
    m_wasSignedIn = m_services.auth.isAuthenticated();
    // Each queued call reads the state as it stands when it runs, so a sign-out that is undone
    // before the loop delivers it is not treated as one.
    connect(&m_services.auth, &AuthManager::isAuthenticatedChanged, this, &AppDelegate::handleSignedInChanged,
            Qt::QueuedConnection);
}

void AppDelegate::handleSignedInChanged()
{
    const bool signedIn = m_services.auth.isAuthenticated();
    // The stored value always moves to the current one. Only true followed by false goes further:
    // false→true (a sign-in), true→true and false→false all return here.
    const bool wasSignedIn = std::exchange(m_wasSignedIn, signedIn);
    if (!wasSignedIn || signedIn)
        return;
    // After onboarding, a sign-out also hides the main window and shows sign-in. During onboarding
    // only the driver stops.
    if (m_services.appState.onboardingCompleted()) {
        handleSignedOut();
        return;
    }
    // Onboarding leads the user back to sign-in itself; a hotkey its lessons started
    // must not outlive the sign-in that allowed it.
    stopSessionDriver();
}

void AppDelegate::routeAfterSessionRestore()
{
    refreshPermissions();
    const AppState &state = m_services.appState;
    // The route rests on three facts only: signed in, microphone permission and accessibility
    // permission. These were refreshed just above, so the route sees current values.
    const StartupRoute route = Velmo::routeAfterSessionRestore(
        {m_services.auth.isAuthenticated(), state.hasMicPermission(), state.hasAccessibilityPermission()});
    AppLog::info(LogCategory::App, QStringLiteral("Start-up routed to %1")
                                       .arg(route == StartupRoute::signIn        ? QStringLiteral("sign-in")
                                            : route == StartupRoute::menuBarOnly ? QStringLiteral("the tray")
                                                                                 : QStringLiteral("Settings")));
    if (route == StartupRoute::signIn) {
        showSignInWindow(false);
    } else {
        // Both non-sign-in routes mean the user is signed in, so the driver starts and the cached
        // configuration is refreshed.
        startSessionDriverOnce();
        refreshLanguagesAndTemplate();
        if (route == StartupRoute::mainWindowOnSettings) {
            m_services.appState.setSelectedSidebarTab(SidebarTab::settings);
            showMainWindow(false);
        } else if (m_services.trayIconShown && !m_services.trayIconShown()) {
            AppLog::info(LogCategory::App, QStringLiteral("No tray on this desktop: showing the main window"));
            showMainWindow(false);
        }
    }
    // Emitted on every route, sign-in included.
    Q_EMIT startupRouted();
}

void AppDelegate::handleSignedOut()
{
    stopSessionDriver();
    if (m_services.windows.exists(ShellWindow::main))
        m_services.windows.orderOut(ShellWindow::main);
    showSignInWindow(false);
}

void AppDelegate::handleTutorialActivated()
{
    startSessionDriverOnce();
}

void AppDelegate::finishOnboarding()
{
    AppState &state = m_services.appState;
    state.setOnboardingCompleted(true);
    // Seeding is spawned and not awaited; the remaining steps go on at once.
    spawn([&languages = m_services.languages](CancellationToken token) {
        return languages.seedOnboardingDefaultsIfNeeded(LocaleInfo::current(), std::move(token));
    });
    refreshPermissions();
    startSessionDriverOnce();
    // With no onboarding window to fade, the after-fade steps run at once.
    if (!m_services.windows.exists(ShellWindow::onboarding)) {
        finishOnboardingAfterFade();
        return;
    }
    QPointer<AppDelegate> self(this);
    m_services.windows.fadeOutAndRelease(ShellWindow::onboarding, [self] {
        // The fade's completion posts the after-fade steps to the event loop. The QPointer is
        // checked again on delivery, because the delegate may be gone by then.
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->finishOnboardingAfterFade();
            },
            Qt::QueuedConnection);
    });
}

void AppDelegate::finishOnboardingAfterFade()
{
    m_services.appState.setSelectedSidebarTab(SidebarTab::dashboard);
    m_services.appState.applyDockPolicy();
    showMainWindow(false);
}

void AppDelegate::completeSignIn()
{
    // The sign-in window fades out with no completion step; the main window is then forced to the
    // front.
    if (m_services.windows.exists(ShellWindow::signIn))
        m_services.windows.fadeOutAndRelease(ShellWindow::signIn, {});
    startSessionDriverOnce();
    refreshLanguagesAndTemplate();
    m_services.appState.setSelectedSidebarTab(SidebarTab::dashboard);
    showMainWindow(true);
}

void AppDelegate::handleDidBecomeActive()
{
    if (m_installPreflightRunning)
        return;
    m_services.appState.refreshLaunchAtLoginStatus();
}

void AppDelegate::handleWillTerminate()
{
    // A dictation in progress is cancelled and the hotkey released before the process ends.
    if (m_orchestrator)
        m_orchestrator->stop();
}

bool AppDelegate::handleReopen(bool hasVisibleWindows)
{
    // No desktop here brings a running program's windows forward on a second start by
    // itself: a window that is merely buried or minimised comes forward as well.
    if (hasVisibleWindows && !m_installPreflightRunning) {
        showMainWindow(true);
        return true;
    }
    // Otherwise decideReopen picks which window to show, if any, and whether the reopen counts as
    // handled.
    const ReopenDecision decision = decideReopen(hasVisibleWindows, m_installPreflightRunning,
                                                 m_services.appState.onboardingCompleted(),
                                                 m_services.auth.isAuthenticated());
    if (decision.show == ShellWindow::onboarding)
        showOnboardingWindow(false);
    else if (decision.show == ShellWindow::main)
        showMainWindow(false);
    else if (decision.show == ShellWindow::signIn)
        showSignInWindow(false);
    return decision.handled;
}

void AppDelegate::handleOpenURLs(const QStringList &urls)
{
    // While installing, the installer window is the only interface.
    if (m_installPreflightRunning)
        return;
    const QString scheme = callbackScheme(m_services.urlScheme);
    for (const QString &url : urls) {
        // URLs that are not callbacks on the configured scheme are skipped silently.
        if (!isCallbackUrl(url, scheme))
            continue;
        // Without an auth client the callback is not passed on, but the auth window still comes
        // forward.
        if (m_services.auth.client()) {
            spawn([&auth = m_services.auth, url = QUrl(url)](CancellationToken token) {
                return passCallback(auth, url, std::move(token));
            });
        }
        bringAuthWindowToFront();
    }
}

void AppDelegate::bringAuthWindowToFront()
{
    const ShellWindows &windows = m_services.windows;
    // The target depends on which windows exist and whether onboarding is done. With no target,
    // showMainWindow itself sends the request to onboarding or sign-in if either step remains.
    const std::optional<ShellWindow> target = authWindowToFront(
        {windows.exists(ShellWindow::onboarding), windows.exists(ShellWindow::signIn), windows.exists(ShellWindow::main)},
        m_services.appState.onboardingCompleted());
    if (!target) {
        showMainWindow(true);
        return;
    }
    // The onboarding window is set floating before it is brought forward.
    if (*target == ShellWindow::onboarding)
        m_services.windows.setFloating(ShellWindow::onboarding);
    bringForward(*target, true);
}

void AppDelegate::openMainWindow()
{
    showMainWindow(false);
}

void AppDelegate::openSettingsTab()
{
    m_services.appState.setSelectedSidebarTab(SidebarTab::settings);
    showMainWindow(false);
}

void AppDelegate::quitApp()
{
    if (m_services.terminate)
        m_services.terminate();
}

void AppDelegate::showOnboardingWindow(bool forceFront)
{
    ShellWindows &windows = m_services.windows;
    // An existing window is reused: it is made fully opaque and floating again instead of being
    // created a second time.
    if (windows.exists(ShellWindow::onboarding)) {
        windows.setFullyOpaque(ShellWindow::onboarding);
        windows.setFloating(ShellWindow::onboarding);
    } else {
        windows.create(ShellWindow::onboarding);
    }
    bringForward(ShellWindow::onboarding, forceFront);
}

void AppDelegate::showSignInWindow(bool forceFront)
{
    ShellWindows &windows = m_services.windows;
    if (windows.exists(ShellWindow::signIn))
        windows.setFullyOpaque(ShellWindow::signIn);
    else
        windows.create(ShellWindow::signIn);
    bringForward(ShellWindow::signIn, forceFront);
}

void AppDelegate::showMainWindow(bool forceFront)
{
    // The request goes to onboarding or sign-in while either remains unfinished; only the main
    // case falls through and creates or shows the main window.
    switch (mainWindowRequestTarget(m_services.appState.onboardingCompleted(), m_services.auth.isAuthenticated())) {
    case ShellWindow::onboarding:
        showOnboardingWindow(forceFront);
        return;
    case ShellWindow::signIn:
        showSignInWindow(forceFront);
        return;
    case ShellWindow::main:
        break;
    }
    if (!m_services.windows.exists(ShellWindow::main))
        m_services.windows.create(ShellWindow::main);
    bringForward(ShellWindow::main, forceFront);
}

void AppDelegate::bringForward(ShellWindow window, bool forceFront)
{
    m_services.windows.bringForward(window, forceFront);
}

void AppDelegate::refreshPermissions()
{
    m_services.appState.updatePermissions(m_services.permissions);
}

void AppDelegate::startSessionDriverOnce()
{
    // Signed out, the hotkey starts nothing: the driver waits for the next sign-in.
    if (m_orchestratorStarted || !m_orchestrator || !m_services.auth.isAuthenticated())
        return;
    // The flag keeps later triggers (tutorial, end of onboarding, sign-in) from starting the
    // driver again until stopSessionDriver clears it.
    m_orchestratorStarted = true;
    m_orchestrator->start();
}

void AppDelegate::stopSessionDriver()
{
    if (m_orchestrator)
        m_orchestrator->stop();
    // Cleared even without a driver, so startSessionDriverOnce may start it again after the next
    // sign-in.
    m_orchestratorStarted = false;
}

void AppDelegate::refreshLanguagesAndTemplate()
{
    spawn([&languages = m_services.languages](CancellationToken token) { return languages.refresh(false, std::move(token)); });
    // Prompt templates are refreshed only while that mode is enabled; languages always are.
    if (m_services.appState.diraModeEnabled()) {
        spawn([&templates = m_services.promptTemplates](CancellationToken token) {
            return templates.refresh(false, std::move(token));
        });
    }
}

} // namespace Velmo
