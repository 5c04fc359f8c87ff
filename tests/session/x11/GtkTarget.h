// The GTK 3 application the tests type into (tests/support/gtktarget), run by Debian's
// Python with its GTK bindings. It speaks the target program's lines; GTK's accessibility
// bridge offers every assistive technology a private connection and reports many more
// events than Qt's.
#pragma once

#include "TargetProgram.h"

#include <QFileInfo>

namespace Velmo::Testing {

// Why the GTK applications (with a VTE terminal when `withVte`) cannot run here, or nothing.
inline std::optional<QString> missingGtk(bool withVte = false)
{
    QString check = QStringLiteral("import gi; gi.require_version('Gtk', '3.0')");
    if (withVte)
        check += QStringLiteral("; gi.require_version('Vte', '2.91')");
    QProcess python;
    python.start(QStringLiteral(VELMO_SYSTEM_PYTHON), {QStringLiteral("-c"), check});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return withVte ? QStringLiteral("no GTK 3 or VTE for Python (python3-gi, gir1.2-gtk-3.0, gir1.2-vte-2.91)")
                       : QStringLiteral("no GTK 3 for Python (python3-gi, gir1.2-gtk-3.0)");
    return std::nullopt;
}

class GtkTarget : public TargetProgram {
public:
    // `options`: see the script (--churn).
    explicit GtkTarget(QStringList options = {})
        : TargetProgram(QStringLiteral(VELMO_SYSTEM_PYTHON), QStringList{QStringLiteral(VELMO_GTK_TARGET)} + options)
    {
    }

    // Its bundle id: the interpreter's file name ("python3.11").
    static QString bundleId()
    {
        return QFileInfo(QFileInfo(QStringLiteral(VELMO_SYSTEM_PYTHON)).canonicalFilePath()).fileName();
    }

    bool waitUntilFrontmost(AtspiAccessibilityTree &tree) { return TargetProgram::waitUntilFrontmost(tree, bundleId()); }
};

} // namespace Velmo::Testing
