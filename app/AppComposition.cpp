/*
 * Builds and owns every service of the running application from the platform's services and the
 * configuration, then sets up the shell windows, onboarding and cross-service reactions. Members
 * are constructed in declaration order, and each takes references to members built before it: the
 * platform bundle comes first and the delegate, which uses nearly all of them, comes last.
 * Destruction runs in reverse, so consumers are destroyed before what they use. Later pieces (the
 * session driver, the tray and the installer) are made on demand through lambdas handed to the
 * delegate. start() then drives launch through the delegate and waits on its tasks.
 */
#include "AppComposition.h"

#include "foundation/AppLog.h"
#include "platform/InMemoryAccessibilityPreferences.h"
#include "session/Orchestrator.h"
#include "core/LocaleInfo.h"
#include "main/MainWindowModel.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingLanguageSetup.h"
#include "onboarding/OnboardingPractice.h"
#include "shell/InstallerWindow.h"
#include "ui/kit/Kit.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSystemTrayIcon>

// Pulls in the statically linked QML module plugins, so the Main, Onboarding and kit QML types
// resolve when the views load.
Q_IMPORT_QML_PLUGIN(Velmo_MainPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)

namespace Velmo {

namespace {

// The backend address as the services read it: through a function, which here gives the
// configured value for the life of the process.
std::function<QString()> fixedText(QString text)
{
    // The string is moved into the lambda once; each call returns a copy of it.
    return [text = std::move(text)] { return text; };
}

// The platform's accessibility settings, all off when it has none.
AccessibilityPreferences &accessibilityOf(PlatformServices &platform)
{
    // The fallback is stored back into the platform bundle, so every later call, from the
    // constructor and from useRealViews, returns the same object.
    if (!platform.accessibility)
        platform.accessibility = std::make_unique<InMemoryAccessibilityPreferences>();
    return *platform.accessibility;
}

// The platform's updater; none has no update feed.
std::unique_ptr<Updater> updaterOf(PlatformServices &platform)
{
    // Moves the updater out of the bundle, so a second call would find it empty and return an
    // unavailable one; it is called once, during construction.
    return platform.updater ? std::move(platform.updater) : std::make_unique<UnavailableUpdater>();
}

} // namespace

// Initialisers run in member declaration order, not in list order; m_platform and m_config are
// moved in first because later members dereference them. Lambdas that capture this reach members
// through the pointer when they run, not when they are stored.
AppComposition::AppComposition(PlatformServices platform, AppConfig config, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_config(std::move(config))
    , m_appState(*m_platform.preferences, *m_platform.loginItem, *m_platform.activation)
    , m_auth({*m_platform.sessionStore, *m_platform.urlOpener, *m_platform.clock}, m_config)
    , m_api(m_auth, {.baseURL = fixedText(m_config.apiBaseURL()), .clock = m_platform.clock})
    , m_languages(*m_platform.preferences, m_api, *m_platform.clock)
    , m_promptTemplates(*m_platform.preferences, m_auth, {.baseURL = fixedText(m_config.apiBaseURL()), .clock = m_platform.clock})
    , m_audioInputs(m_platform.audioInputs)
    , m_audio(m_platform.audio)
    , m_providers(m_api, m_platform.webSockets, ProviderParts{}, *m_platform.clock)
    , m_bubbleWindows({&m_appState, &m_languages, &accessibilityOf(m_platform), m_platform.clock,
                       m_platform.prepareBubbleWindow, m_platform.compositingManagerRunning})
    , m_bubble(m_appState, m_bubbleWindows, *m_platform.clock)
    , m_accessibility(std::make_shared<AccessibilityService>(AccessibilityService::Dependencies{
          *m_platform.accessibilityTree, *m_platform.clipboard, *m_platform.keySynthesizer,
          *m_platform.accessibilitySettingsPane, *m_platform.clock, m_platform.accessibilityTreeReads,
          AccessibilityService::copyWait, m_platform.focusedWindowClass.get(), m_platform.primarySelection.get(),
          m_platform.focusedWindowFacts.get()}))
    , m_pipeline(SessionPipeline::create({
          .inserter = m_accessibility,
          .backend = m_api,
          .promptTemplates = m_promptTemplates,
          .cachedProfile = [this] { return m_auth.cachedProfile(); },
          .languages = m_languages,
          .clock = m_platform.clock,
          .wordsInserted = [this](qint64 words) { m_appState.addInsertedWords(words); },
          .wordsUsedReported = [this](qint64 wordsUsed) { m_appState.setWeeklyWordCount(wordsUsed); },
      }))
    , m_updater(updaterOf(m_platform))
    , m_profileSaver(m_auth, *m_platform.clock)
    , m_settingsServices{.profileSaver = m_profileSaver,
                         .audioInputs = m_audioInputs,
                         .permissions = *m_platform.permissions,
                         .accessibilitySettings = *m_platform.accessibilitySettingsPane,
                         .canCheckForUpdates = [this] { return m_updater.canCheckForUpdates(); },
                         .checkForUpdates = [this] { m_updater.checkForUpdates(); },
                         .version = QStringLiteral(VELMO_VERSION)}
    , m_mainWindow(m_appState, m_auth, *m_platform.clock, *m_platform.urlOpener)
    , m_windows(*m_platform.preferences, *m_platform.activation, &m_auth)
    , m_delegate({
          .appState = m_appState,
          .auth = m_auth,
          .languages = m_languages,
          .promptTemplates = m_promptTemplates,
          .permissions = *m_platform.permissions,
          .activation = *m_platform.activation,
          .windows = m_windows,
          .makeSessionDriver = [this] { return makeSessionDriver(); },
          .setUpStatusItem = [this] { setUpStatusItem(); },
          .trayIconShown = [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
          .terminate = [] { QCoreApplication::quit(); },
          .urlScheme = m_config.urlScheme(),
          .runInstallerPreflight = [this] { return runInstallerPreflight(); },
      })
{
    m_mainWindow.setSettingsServices(&m_settingsServices);
    m_mainWindow.setWritingServices(m_languages, m_promptTemplates);
    // Onboarding must exist before useRealViews, which passes its pointer as the onboarding view's
    // initial controller property; the reverse order would pass null.
    makeOnboarding();
    useRealViews();
    // Wired last, once every service the reactions reach has been built.
    wireReactions();
}

// Defined here, where the onboarding classes are complete, because destroying their unique_ptr
// members needs the full types that the header only forward-declares.
AppComposition::~AppComposition() = default;

void AppComposition::useRealViews()
{
    AccessibilityPreferences &accessibility = accessibilityOf(m_platform);
    // Runs for each view's engine; the captured reference stays valid because the platform bundle
    // lives as long as this object.
    const auto prepareEngine = [&accessibility](QQmlEngine &engine) {
        Kit::of(engine)->setAccessibilityPreferences(&accessibility);
    };
    // Each shell window gets its QML file, the initial properties its root object needs, and the
    // engine preparation above.
    m_windows.useView(ShellWindow::signIn,
                      {QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Onboarding/SignInView.qml")), {}, prepareEngine});
    m_windows.useView(ShellWindow::onboarding,
                      {QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Onboarding/OnboardingView.qml")),
                       {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(m_onboarding.get())}},
                       prepareEngine});
    m_windows.useView(ShellWindow::main, {QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Main/MainWindowView.qml")),
                                          {{QStringLiteral("mainWindow"), QVariant::fromValue<QObject *>(&m_mainWindow)}},
                                          prepareEngine});
}

void AppComposition::makeOnboarding()
{
    // With no permission object from the platform, an InMemoryMicrophonePermission is made, so the
    // controller's reference is always bound.
    m_microphonePermission = m_platform.microphonePermission ? std::move(m_platform.microphonePermission)
                                                             : std::make_unique<InMemoryMicrophonePermission>();
    m_onboardingLanguages = std::make_unique<OnboardingLanguageSetup>(m_auth, m_languages, *m_platform.preferences,
                                                                      LocaleInfo::current());
    m_onboardingPractice = std::make_unique<OnboardingPractice>(m_appState, m_languages, *m_platform.clock);
    m_onboarding = std::make_unique<OnboardingController>(
        OnboardingServices{
            .appState = m_appState,
            .auth = m_auth,
            .permissions = *m_platform.permissions,
            .microphone = *m_microphonePermission,
            .accessibilitySettings = *m_platform.accessibilitySettingsPane,
            .activation = *m_platform.activation,
            .keyboard = m_platform.hotkeys,
            .clock = *m_platform.clock,
            .raiseWindow =
                [this] {
                    // Raising sets the window floating and then brings it forward; lowering puts
                    // it back to the normal level.
                    m_windows.setFloating(ShellWindow::onboarding);
                    m_windows.bringForward(ShellWindow::onboarding, true);
                },
            .lowerWindow = [this] { m_windows.setNormalLevel(ShellWindow::onboarding); },
        },
        m_onboardingLanguages.get(), m_onboardingPractice.get());
}

void AppComposition::wireReactions()
{
    // Quitting, however it comes, releases the hotkey and cancels a running session.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.handleWillTerminate(); });
    // Only the change to active is forwarded; going inactive, hidden or suspended is ignored.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_delegate.handleDidBecomeActive();
    });
    // The language cycle belongs to the user who saved it: the next user to sign in on
    // this computer starts from the built-in one and fetches their own.
    connect(&m_auth, &AuthManager::isAuthenticatedChanged, this, [this] {
        // The signal fires on both sign-in and sign-out; only sign-out clears the saved
        // preferences.
        if (!m_auth.isAuthenticated())
            m_languages.clearUserPreferences();
    });
}

std::unique_ptr<Orchestrator> AppComposition::makeSessionDriver()
{
    // A new services struct is built on each call, so every driver gets its own struct over the
    // same shared members.
    OrchestratorServices services{
        .appState = m_appState,
        .preferences = *m_platform.preferences,
        .languages = m_languages,
        .keyboard = m_platform.hotkeys,
        .audioService = m_audio,
        .audioInputManager = m_audioInputs,
        .providerManager = m_providers,
        .focusedApp = m_accessibility,
        // The bubble lives as long as this composition, which outlives the driver.
        .bubble = std::shared_ptr<BubblePresenter>(std::shared_ptr<void>(), &m_bubble),
        .pointerLocation = [] { return QCursor::pos(); },
        .runSession = m_pipeline->runner(),
        .clock = m_platform.clock,
    };
    return std::make_unique<Orchestrator>(std::move(services));
}

bool AppComposition::runInstallerPreflight()
{
    // Without all three platform hooks, or without an install context, no installer is made and
    // false is returned.
    if (!m_platform.installFacts || !m_platform.processes || !m_platform.runningCopies)
        return false;
    std::optional<InstallContext> context = makeInstallContext(m_platform.installFacts(), QStringLiteral(VELMO_APP_ID));
    if (!context)
        return false;
    // The bundle's own metadata says which version it is; its archive is made from this
    // build, so the two agree.
    const std::optional<BundleInfo> bundle = readBundleInfo(context->currentBundlePath);
    // Falls back to the build's version when the bundle can't be read or names no version.
    const QString version = bundle && !bundle->version.isEmpty() ? bundle->version : QStringLiteral(VELMO_VERSION);
    auto installer = std::make_unique<InstallerCoordinator>(InstallerCoordinator::Services{
        .runningCopies = *m_platform.runningCopies,
        .processes = *m_platform.processes,
        .activation = *m_platform.activation,
        .clock = *m_platform.clock,
        .applicationIdentifier = QStringLiteral(VELMO_APP_ID),
        .version = version,
        .showWindow =
            [this](InstallerCoordinator &coordinator) {
                // Switches to the regular activation policy before showing the window, then keeps
                // the window in a member so it outlives this lambda.
                m_platform.activation->setActivationPolicy(ApplicationActivation::Policy::regular);
                m_installerWindow = makeInstallerWindow(coordinator);
                m_installerWindow->show();
                m_installerWindow->requestActivate();
            },
        .quit = [] { QCoreApplication::quit(); },
        .listVolume = m_platform.listFolder,
        .ownProcessId = QCoreApplication::applicationPid(),
    });
    // If begin refuses the context, the local installer is destroyed on return and nothing is
    // kept.
    if (!installer->begin(std::move(context)))
        return false;
    AppLog::info(LogCategory::App, QStringLiteral("Running from outside the install folder: installing first"));
    // Held only on success, so m_installer is set exactly when the installer took over start-up.
    m_installer = std::move(installer);
    return true;
}

void AppComposition::setUpStatusItem()
{
    // Each tray action goes through the delegate rather than acting directly.
    m_tray = std::make_unique<TrayMenu>(m_appState, m_audioInputs, m_updater,
                                        TrayMenu::Actions{
                                            .openMainWindow = [this] { m_delegate.openMainWindow(); },
                                            .openSettings = [this] { m_delegate.openSettingsTab(); },
                                            .quit = [this] { m_delegate.quitApp(); },
                                        });
    // On X11 it is shown even without a tray yet: Qt docks it as soon as a tray appears.
    // Elsewhere Qt cannot follow a later tray.
    const bool trayNow = QSystemTrayIcon::isSystemTrayAvailable();
    if (trayNow || QGuiApplication::platformName() == QLatin1String("xcb"))
        m_tray->show();
    // Logged whenever no tray exists yet, whether or not the icon was still shown for a later
    // tray.
    if (!trayNow)
        AppLog::info(LogCategory::App, QStringLiteral("No tray yet; the icon appears when one does, and start Velmo again to open its window"));
}

// Runs launch in two synchronous steps, then awaits the delegate's startup task, if there is one,
// and each pending task, all under the same cancellation token, before logging.
QCoro::Task<void> AppComposition::start(CancellationToken token)
{
    m_delegate.willFinishLaunching();
    m_delegate.finishLaunching();
    if (const std::optional<TaskHandle<void>> &startup = m_delegate.startupTask())
        co_await awaitTask(*startup, token);
    // Tasks are awaited one after another, not together, so the log line comes only once all of
    // them have ended.
    for (const TaskHandle<void> &work : m_delegate.pendingTasks())
        co_await awaitTask(work, token);
    logStartedState();
}

void AppComposition::logStartedState() const
{
    // A copy that installs itself restores nothing: the installed copy it starts does.
    if (m_delegate.installPreflightRunning())
        return;
    // The effective cycle combines the user's saved preferred IDs with the languages the
    // configuration offers.
    const OutputLanguageConfiguration &configuration = m_languages.configuration();
    const QStringList cycle = OutputLanguageConfiguration::effectivePreferredIDs(
        configuration.userPreferences.preferredOutputLanguages, configuration.languages);
    // Example: "Session restored: signed in; output languages: en, fr (configuration 3)".
    AppLog::info(LogCategory::App,
                 QStringLiteral("Session restored: %1; output languages: %2 (configuration %3)")
                     .arg(m_auth.isAuthenticated() ? QStringLiteral("signed in") : QStringLiteral("signed out"),
                          cycle.join(QStringLiteral(", ")), configuration.version));
}

} // namespace Velmo
