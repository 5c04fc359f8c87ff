// The GTK 3 test application (tests/support/gtktarget/velmo_gtk_field.py) on the test display: a
// window with a text entry, or a VTE terminal. Waits only for events (its "ready" line, the
// accessibility bus seeing its window), each under a guard against hangs.
#pragma once

#include "GtkTarget.h"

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
        m_process.start(QStringLiteral(VELMO_SYSTEM_PYTHON), QStringList{QStringLiteral(VELMO_GTK_FIELD_TARGET)} + arguments);
    }
    ~GtkFieldTarget()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Its window is focused.
    bool waitUntilReady()
    {
        return waitUntil([this] { return m_lines.contains(QStringLiteral("ready")); });
    }

    // Its window is focused, and the accessibility bus shows it active. `reads`: where the
    // tree is read, when not here (libatspi serves the one thread that reads it).
    bool waitUntilFrontmost(AccessibilityTree &tree, const std::shared_ptr<Executor> &reads = nullptr)
    {
        if (!waitUntilReady())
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

    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace Velmo::Testing
