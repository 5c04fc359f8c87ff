// The GTK 3 test application (tests/support/gtktarget/velmo_gtk_field.py) on the test display: a
// window with a text entry, or a VTE terminal. Waits only for events (its "ready" line, the
// accessibility bus seeing its window), each under a guard against hangs.
#pragma once

#include "foundation/Executor.h"
#include "platform/AccessibilityTree.h"
#include "support/EventLoop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace Velmo::Testing {

// The interpreter with GTK's introspection bindings: Debian's own, whatever else is first
// on the path.
inline const QString gtkFieldPython = QStringLiteral(VELMO_SYSTEM_PYTHON);

// Why the GTK application cannot run here (with a VTE terminal when `terminal`), or nothing.
inline std::optional<QString> missingGtkField(bool terminal = false)
{
    QString check = QStringLiteral("import gi; gi.require_version('Gtk', '3.0')");
    if (terminal)
        check += QStringLiteral("; gi.require_version('Vte', '2.91')");
    QProcess probe;
    probe.start(gtkFieldPython, {QStringLiteral("-c"), check});
    if (probe.waitForFinished(kHangGuardMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return std::nullopt;
    return terminal ? QStringLiteral("python3-gi, gir1.2-gtk-3.0 or gir1.2-vte-2.91 is not installed")
                    : QStringLiteral("python3-gi or gir1.2-gtk-3.0 is not installed");
}

class GtkFieldTarget {
public:
    explicit GtkFieldTarget(const QStringList &arguments,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(gtkFieldPython, QStringList{QStringLiteral(VELMO_GTK_FIELD_TARGET)} + arguments);
    }
    ~GtkFieldTarget()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Its window is focused, and the accessibility bus shows it active. `reads`: where the
    // tree is read, when not here (libatspi serves the one thread that reads it).
    bool waitUntilFrontmost(AccessibilityTree &tree, const std::shared_ptr<Executor> &reads = nullptr)
    {
        if (!waitUntil([this] { return m_lines.contains(QStringLiteral("ready")); }))
            return false;
        const auto isFrontmost = [&tree] {
            const auto front = tree.frontmostApplication();
            return front && front->localizedName == QStringLiteral("velmo_gtk_field.py");
        };
        if (!reads)
            return waitUntil(isFrontmost);
        enum Answer { none, asked, no, yes };
        auto answer = std::make_shared<std::atomic<Answer>>(none);
        return waitUntil([&] {
            if (*answer == yes)
                return true;
            if (*answer != asked) {
                *answer = asked;
                reads->post([answer, isFrontmost] { *answer = isFrontmost() ? yes : no; });
            }
            return false;
        });
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace Velmo::Testing
