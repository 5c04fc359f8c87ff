// The Qt Quick modules the views import come from the system (Debian's qml6-module-*
// packages) and load only when a window is made: without one, every window would stay
// blank while the program went on installing itself and registering its launchers. So
// start-up loads each of them first and, when one is missing, says which and what
// provides it before anything is installed, registered or written.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

struct QmlModuleNeed {
    QString module;        // as imported, e.g. "QtQuick.Controls"
    QString debianPackage; // the package that ships it
};

// Every system QML module the views load, those they import and those these import.
const QList<QmlModuleNeed> &qmlModulesTheViewsNeed();

struct MissingQmlModule {
    QString module;
    QString debianPackage;
    QString reason;        // the QML engine's error
};

// The first of `needs` that does not load, naming the module really missing (one it
// imports, perhaps); none when all load.
std::optional<MissingQmlModule> firstMissingQmlModule(const QList<QmlModuleNeed> &needs);

// What the user reads.
QString missingQmlModuleMessage(const MissingQmlModule &missing);

} // namespace Velmo
