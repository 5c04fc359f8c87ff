// Velmo entry point: builds the application objects and runs the event loop until the
// user quits or the process receives SIGINT/SIGTERM.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>

#include "core/AppConfig.h"
#include "core/AppLog.h"
#include "core/Localization.h"
#include "shell/TerminationSignals.h"

using namespace Velmo;

namespace {

// The configuration this run uses. The public client key is reported only as present or
// not: it is never written to the log.
void logConfiguration()
{
    const auto orNone = [](const QString &value) { return value.isEmpty() ? QStringLiteral("(not configured)") : value; };
    AppLog::info(LogCategory::App,
                 QStringLiteral("Velmo %1 starting: API base URL %2, auth service URL %3, auth key %4, URL scheme %5")
                     .arg(QStringLiteral(VELMO_VERSION), orNone(AppConfig::apiBaseURL()),
                          orNone(AppConfig::authServiceURL()),
                          AppConfig::string(QStringLiteral("SupabaseAnonKey")).isEmpty() ? QStringLiteral("missing")
                                                                                         : QStringLiteral("present"),
                          AppConfig::urlScheme()));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMO_APP_ID));
    installLocalization();

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Velmo: hold a hotkey, speak, release."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption smoke(QStringLiteral("smoke"),
                                   QStringLiteral("Start, log the configuration and quit at once (for checks)."));
    options.addOption(smoke);
    options.process(app);

    TerminationSignals terminationSignals([](int signal) {
        AppLog::info(LogCategory::App, QStringLiteral("Received signal %1; quitting").arg(signal));
        QCoreApplication::quit();
    });

    logConfiguration();
    if (options.isSet(smoke))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);

    const int status = QGuiApplication::exec();
    AppLog::info(LogCategory::App, QStringLiteral("Velmo stopped"));
    return status;
}
