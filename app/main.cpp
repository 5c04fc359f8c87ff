// Velmo entry point: makes the application object, builds the object graph through the
// composition root, runs its start-up and then the event loop until the user quits or
// the process receives SIGINT/SIGTERM.
#include <QApplication>
#include <QCommandLineParser>

#include "AppComposition.h"
#include "core/AppConfig.h"
#include "foundation/AppLog.h"
#include "foundation/Localization.h"
#include "shell/DesktopEntry.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "shell/InstallCopy.h"
#include "shell/InstallPreflight.h"
#include "shell/QmlModuleCheck.h"
#include "shell/SingleInstance.h"
#include "shell/SystemInstallFacts.h"
#include "shell/TerminationSignals.h"
#include "ui/SceneGraphBackend.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

using namespace Velmo;

namespace {

// The configuration this run uses. The public client key is reported only as present or
// not: it is never written to the log.
void logConfiguration(const AppConfig &config)
{
    const auto orNone = [](const QString &value) { return value.isEmpty() ? QStringLiteral("(not configured)") : value; };
    AppLog::info(LogCategory::App,
                 QStringLiteral("Velmo %1 starting: API base URL %2, auth service URL %3, auth key %4, URL scheme %5")
                     .arg(QStringLiteral(VELMO_VERSION), orNone(config.apiBaseURL()), orNone(config.authServiceURL()),
                          config.authKey().isEmpty() ? QStringLiteral("missing") : QStringLiteral("present"),
                          config.urlScheme()));
}

// Makes the desktop open our callback URLs with this program, and shows it in the menu
// with its icon. A failure only costs the browser sign-in's return, so it is logged and
// start-up goes on.
void registerUrlScheme(const QString &scheme)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString appId = QStringLiteral(VELMO_APP_ID);
    QString icon = bundleIconPath(QCoreApplication::applicationDirPath(), appId);
    if (icon.isEmpty())
        icon = prefixIconPath(program, appId); // installed under a prefix the icon theme does not search
    const DesktopEntryFacts facts{appId, program, scheme, icon};
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString error;
    if (!writeDesktopEntry(dataHome, facts, &error)) {
        AppLog::error(LogCategory::App, QStringLiteral("Callback URLs will not reach Velmo: ") + error);
        return;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty())
        QProcess::startDetached(xdgMime, {QStringLiteral("default"), QStringLiteral(VELMO_APP_ID ".desktop"),
                                          QStringLiteral("x-scheme-handler/") + scheme});
}

// The desktop's launchers (the URL-handler entry and the autostart entry, when the user
// has one) start the copy that runs now. Only a copy that runs for real does this: one
// that installs itself leaves them to the installed copy, so an install that does not
// finish leaves them where they were.
void pointLaunchersHere(const QString &scheme)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (packagedDesktopEntry(program, QStringLiteral(VELMO_APP_ID))) {
        // The package's entry is the menu entry and the URL handler: one of ours from an
        // earlier start would hide it (its keywords among it) and outlive the package.
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (removeDesktopEntryStarting(dataHome, QStringLiteral(VELMO_APP_ID), program))
            AppLog::info(LogCategory::App, QStringLiteral("Removed our own menu entry: the package's is used"));
    } else {
        registerUrlScheme(scheme);
    }
    XdgAutostartLoginItem autostart;
    if (autostart.refreshProgram())
        AppLog::info(LogCategory::App, QStringLiteral("The autostart entry now starts ") +
                                           QCoreApplication::applicationFilePath());
}

// The views' Qt Quick modules come from the system; without one every window would be
// blank. Said on stderr, and in a message box where there is a screen to show it on.
bool qmlModulesLoad()
{
    const std::optional<MissingQmlModule> missing = firstMissingQmlModule(qmlModulesTheViewsNeed());
    if (!missing)
        return true;
    const QString text = missingQmlModuleMessage(*missing);
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal")
        QMessageBox::critical(nullptr, QStringLiteral("Velmo Rire"), text);
    return false;
}

// With both a package copy (or one installed under another prefix) and a copy from the
// archive installed for this user, the user's own copy runs: it is the one they installed
// for themselves, and its menu entry hides the package's. The package copy starts it with
// its URLs instead of running.
bool handedToThisUsersCopy(const QStringList &urls)
{
    const QString appId = QStringLiteral(VELMO_APP_ID);
    if (!prefixInstallEntry(QCoreApplication::applicationFilePath(), appId))
        return false;
    const QString place = systemInstallFacts().destinationBundlePath;
    const std::optional<BundleInfo> installed = readBundleInfo(place);
    const QString program = place + u'/' + InstallLayout::executableName;
    if (!installed || installed->identifier != appId || !QFileInfo(program).isExecutable())
        return false;
    AppLog::info(LogCategory::App, QStringLiteral("Starting the copy installed for this user instead: ") + program);
    return QProcess::startDetached(program, urls);
}

// What a command line the parser refused gets: its own message, and for an option with a
// space in it (an option and its value quoted as one argument, as in "-platform offscreen")
// how to write it instead.
QString commandLineError(const QCommandLineParser &options)
{
    QString text = options.errorText();
    for (const QString &name : options.unknownOptionNames()) {
        if (name.contains(u' ')) {
            text += QStringLiteral("\nAn option and its value are two arguments: write -%1 without quotes around it.")
                        .arg(name);
            break;
        }
    }
    return text;
}

// A bundle started from anywhere but its place installs itself before anything else.
bool installsItself()
{
    return makeInstallContext(systemInstallFacts(), QStringLiteral(VELMO_APP_ID)).has_value();
}

} // namespace

int main(int argc, char *argv[])
{
    chooseSceneGraphBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VELMO_APP_ID));
    // A tray application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    installLocalization();

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Velmo: hold a hotkey, speak, release."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption smoke(QStringLiteral("smoke"),
                                   QStringLiteral("Start, log the restored state and quit at once (for checks)."));
    options.addOption(smoke);
    options.addPositionalArgument(QStringLiteral("url"), QStringLiteral("Sign-in callback URLs to hand to Velmo."),
                                  QStringLiteral("[url...]"));
    // Every option has a word for a name: "-smoke" is --smoke, never the letters s, m, o…
    options.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!options.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(commandLineError(options)));
        return 1;
    }
    options.process(app); // --help and --version
    const QStringList urls = options.positionalArguments();
    // Before anything is installed, registered or written.
    if (!qmlModulesLoad())
        return 1;

    // One Velmo per user: a later start hands its URLs (or just the request to show a
    // window) to the running one and ends. A check run stands alone, and so does a copy
    // that installs itself: it asks the running installed copy to quit and replaces it.
    const bool standsAlone = options.isSet(smoke) || installsItself();
    if (!standsAlone && handedToThisUsersCopy(urls))
        return 0;
    SingleInstance instance;
    if (!standsAlone) {
        const QString instancePath = SingleInstance::socketPath(QStringLiteral(VELMO_APP_ID));
        switch (SingleInstance::handOver(instancePath, urls)) {
        case SingleInstance::Handover::delivered:
            return 0;
        case SingleInstance::Handover::noAnswer:
            AppLog::error(LogCategory::App, QStringLiteral("Velmo is already running but does not answer; quit it first"));
            return 1;
        case SingleInstance::Handover::refused:
            AppLog::error(LogCategory::App,
                          QStringLiteral("Velmo is running but refused the URLs: more than %1, or one longer than %2 bytes")
                              .arg(SingleInstance::mostUrls)
                              .arg(SingleInstance::longestUrl));
            return 1;
        case SingleInstance::Handover::otherUser:
            AppLog::error(LogCategory::App,
                          QStringLiteral("A program of another user listens at %1: nothing was handed to it; "
                                         "Velmo does not start")
                              .arg(instancePath));
            return 1;
        case SingleInstance::Handover::noInstance:
            break;
        }
        if (!instance.listen(instancePath))
            AppLog::error(LogCategory::App, QStringLiteral("Cannot listen for later starts; callback URLs may not arrive"));
    }

    TerminationSignals terminationSignals([](int signal) {
        AppLog::info(LogCategory::App, QStringLiteral("Received signal %1; quitting").arg(signal));
        QCoreApplication::quit();
    });

    AppConfig config = AppConfig::load(AppConfig::standardUserFilePath(), QProcessEnvironment::systemEnvironment());
    logConfiguration(config);
    if (!standsAlone)
        pointLaunchersHere(config.urlScheme());
    AppComposition composition(systemPlatform(), std::move(config));
    QObject::connect(&composition.delegate(), &AppDelegate::installerTookOver, &instance, &SingleInstance::close);
    QObject::connect(&instance, &SingleInstance::quitRequested, &composition,
                     [&composition] {
                         AppLog::info(LogCategory::App, QStringLiteral("A copy installing itself asked this one to quit"));
                         composition.delegate().quitApp();
                     });
    QObject::connect(&instance, &SingleInstance::urlsReceived, &composition, [&composition](const QStringList &handed) {
        // The count only: a callback URL carries the sign-in's tokens.
        AppLog::info(LogCategory::App, QStringLiteral("A later start handed over %1 URL(s)").arg(handed.size()));
        if (handed.isEmpty())
            composition.delegate().handleReopen(composition.windows().anyVisible());
        composition.delegate().handleOpenURLs(handed);
    });
    const TaskHandle<void> startUp = spawnTask(Executor::main(), [&composition](CancellationToken token) {
        return composition.start(std::move(token));
    });
    if (options.isSet(smoke))
        startUp.onFinished([] { QCoreApplication::quit(); });
    // URLs the desktop started this process with, once start-up has made its windows.
    startUp.onFinished([&composition, urls] { composition.delegate().handleOpenURLs(urls); });

    int status = QApplication::exec();
    startUp.cancel();
    // A smoke run whose start-up did not finish well fails, so the checks see it.
    if (options.isSet(smoke) && status == 0 && !(startUp.isFinished() && startUp.outcome().isSuccess())) {
        AppLog::error(LogCategory::App, QStringLiteral("Start-up did not complete"));
        status = 1;
    }
    AppLog::info(LogCategory::App, QStringLiteral("Velmo stopped"));
    return status;
}
