// Velmo entry point: makes the application object, builds the object graph through the
// composition root, runs its start-up and then the event loop until the user quits or
// the process receives SIGINT/SIGTERM.
#include <QApplication>
#include <QCommandLineParser>

#include "AppComposition.h"
#include "core/AppConfig.h"
#include "foundation/AppLog.h"
#include "foundation/Localization.h"
#include "shell/TerminationSignals.h"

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

} // namespace

int main(int argc, char *argv[])
{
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
    options.process(app);

    TerminationSignals terminationSignals([](int signal) {
        AppLog::info(LogCategory::App, QStringLiteral("Received signal %1; quitting").arg(signal));
        QCoreApplication::quit();
    });

    AppConfig config = AppConfig::load(AppConfig::standardUserFilePath(), QProcessEnvironment::systemEnvironment());
    logConfiguration(config);
    AppComposition composition(systemPlatform(), std::move(config));
    const TaskHandle<void> startUp = spawnTask(Executor::main(), [&composition](CancellationToken token) {
        return composition.start(std::move(token));
    });
    if (options.isSet(smoke))
        startUp.onFinished([] { QCoreApplication::quit(); });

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
