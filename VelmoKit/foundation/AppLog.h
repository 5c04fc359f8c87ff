// The logging facade: one Qt logging category per area of the program, named
// "<app id>.<Category>" ("app.velmo.Velmo.Audio"), so `QT_LOGGING_RULES` can switch areas and
// levels on and off. Callers build the message; AppLog writes it verbatim. Any thread.
#pragma once

#include <QString>

class QLoggingCategory;

namespace Velmo {

enum class LogCategory {
    App,
    Auth,
    API,
    Hotkey,
    Audio,
    Accessibility,
    Provider,
    Rire,
    UI,
    Updater,
};

// The name written to the log: "App", "Auth", "API", ...
QString rawValue(LogCategory category);

namespace AppLog {

// The log subsystem: the application identifier, fixed for the life of the process.
const QString &subsystem();
// The Qt logging category behind `category`.
const QLoggingCategory &loggingCategory(LogCategory category);

void info(LogCategory category, const QString &message);
void error(LogCategory category, const QString &message);

} // namespace AppLog

} // namespace Velmo
