// Terminals on the test display known by what makes them terminals: the program behind the
// focused window holds a pseudo-terminal's master side, whatever its window is called.
#include "platform/linux/X11FocusedWindowClass.h"
#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A program on the display, until destroyed.
class Program {
public:
    Program(const QString &program, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Gives its first visible window the focus once it has one.
    bool focus()
    {
        return waitUntil([&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(m_process.processId())});
            search.waitForFinished();
            const QString window = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
            return !window.isEmpty() && xdotool({"windowfocus", "--sync", window});
        });
    }

private:
    QProcess m_process;
};

} // namespace

TEST(FocusedWindowClassX11, ATerminalNoListNamesIsKnownByItsPseudoTerminal)
{
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    X11FocusedWindowClass focused;
    {
        X11TestClient window; // focused, and no terminal
        EXPECT_FALSE(focused.focusedProgramRunsATerminal());
    }
    for (const char *terminal : {"qterminal", "terminology"}) {
        SCOPED_TRACE(terminal);
        VELMO_REQUIRE_NONE_MISSING(QStandardPaths::findExecutable(terminal).isEmpty()
                                       ? std::optional<QString>(QString::fromLatin1(terminal) + " is not installed")
                                       : std::nullopt);
        Program program(QString::fromLatin1(terminal), {QStringLiteral("-e"), QStringLiteral("sleep 60")});
        ASSERT_TRUE(program.focus());
        EXPECT_TRUE(focused.focusedProgramRunsATerminal()) << focused.focusedWindowClass().join(' ').toStdString();
    }
}
