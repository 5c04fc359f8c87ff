/*
 * Checks each needed module by compiling a tiny QML document that imports it, all in one engine,
 * and stops at the first that fails. It then reads the engine's error text to name the module
 * really missing. missingQmlModuleMessage turns the result into the text the user reads, adding an
 * apt command when a package is known.
 */
#include "shell/QmlModuleCheck.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

namespace Velmo {

const QList<QmlModuleNeed> &qmlModulesTheViewsNeed()
{
    // The first failing entry is the one reported, and with base modules listed before those built
    // on them, a missing base module is caught at its own entry.
    static const QList<QmlModuleNeed> needs = {
        {QStringLiteral("QtQml"), QStringLiteral("qml6-module-qtqml")},
        {QStringLiteral("QtQml.Models"), QStringLiteral("qml6-module-qtqml-models")},
        {QStringLiteral("QtQml.WorkerScript"), QStringLiteral("qml6-module-qtqml-workerscript")},
        {QStringLiteral("QtQuick"), QStringLiteral("qml6-module-qtquick")},
        {QStringLiteral("QtQuick.Window"), QStringLiteral("qml6-module-qtquick-window")},
        {QStringLiteral("QtQuick.Layouts"), QStringLiteral("qml6-module-qtquick-layouts")},
        {QStringLiteral("QtQuick.Templates"), QStringLiteral("qml6-module-qtquick-templates")},
        {QStringLiteral("QtQuick.Controls"), QStringLiteral("qml6-module-qtquick-controls")},
    };
    return needs;
}

std::optional<MissingQmlModule> firstMissingQmlModule(const QList<QmlModuleNeed> &needs)
{
    static const QRegularExpression notInstalled(QStringLiteral("module \"([^\"]+)\" is not installed"));
    QQmlEngine engine;
    for (const QmlModuleNeed &need : needs) {
        QQmlComponent component(&engine);
        // setData compiles at once from the bytes given. The second import supplies QtObject, so
        // the document fails only on the module under test; for the QtQml entry the same import
        // simply appears twice.
        component.setData("import " + need.module.toUtf8() + "\nimport QtQml\nQtObject {}\n", QUrl());
        if (!component.isError())
            continue;
        // value(0) yields an empty error when the list is empty, so the reason becomes empty text
        // rather than reading out of range.
        const QString reason = component.errors().value(0).description();
        MissingQmlModule missing{need.module, need.debianPackage, reason};
        // A module it imports may be the one missing: name that one, and its package
        // (one of the list, else this module's, which ships its own parts).
        if (const QRegularExpressionMatch match = notInstalled.match(reason);
            match.hasMatch() && match.captured(1) != need.module) {
            missing.module = match.captured(1);
            for (const QmlModuleNeed &other : needs) {
                if (other.module == missing.module)
                    missing.debianPackage = other.debianPackage;
            }
        }
        return missing;
    }
    return std::nullopt;
}

QString missingQmlModuleMessage(const MissingQmlModule &missing)
{
    QString text = QStringLiteral("Velmo Rire cannot start: the Qt Quick module %1 is missing or does not load (%2).")
                       .arg(missing.module, missing.reason);
    // Without a known package, the message ends after the first sentence.
    if (!missing.debianPackage.isEmpty())
        text += QStringLiteral(" Install it with: sudo apt install %1").arg(missing.debianPackage);
    return text;
}

} // namespace Velmo
