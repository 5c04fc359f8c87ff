// The accessibility service against terminals running bash on the test display (xterm,
// GNOME Terminal, alacritty, qterminal, a VTE terminal known by its accessibility role, and
// xterm under a class no list names, known by its pseudo-terminal alone): a
// session's start and its paste must neither interrupt the running program nor erase what
// the user typed, the dictation must reach the terminal, and a selection made there is read.
#include "GtkFieldTarget.h"
#include "ProgramWindows.h"
#include "TargetProgram.h"

#include "support/Printers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <signal.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

#define REQUIRE_TERMINAL() VELMO_REQUIRE_NONE_MISSING(missingTerminalDesktop())

std::optional<QString> missingTerminalDesktop()
{
    if (auto missing = missingDesktop())
        return missing;
    if (auto missing = missingX11Desktop())
        return missing;
    return missingProgram(QStringLiteral("xterm"));
}

// xterm running bash on `script`, or an interactive bash when `script` is empty; or another
// terminal that names its window in $WINDOWID (xfce4-terminal).
class Xterm {
public:
    // `windowClass`: xterm's class (WM_CLASS's both names), instead of its own.
    explicit Xterm(const QString &script, const QString &program = QStringLiteral("xterm"),
                   const QString &windowClass = {})
    {
        m_process.setProcessEnvironment(shell.environment());
        QStringList arguments = program == QLatin1String("xterm")
            ? QStringList{QStringLiteral("-fn"), QStringLiteral("fixed"), QStringLiteral("-geometry"),
                          QStringLiteral("80x12+0+0"), QStringLiteral("-e")}
            : QStringList{QStringLiteral("--disable-server"), QStringLiteral("--hide-menubar"),
                          QStringLiteral("--hide-toolbar"), QStringLiteral("--geometry"), QStringLiteral("80x12+0+0"),
                          QStringLiteral("-x")};
        if (!windowClass.isEmpty())
            arguments = QStringList{QStringLiteral("-name"), windowClass.toLower(), QStringLiteral("-class"), windowClass}
                + arguments;
        arguments << QStringLiteral("bash") << QStringLiteral("--norc") << QStringLiteral("--noprofile");
        arguments << (script.isEmpty() ? QStringLiteral("-i") : shell.writeScript(script));
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~Xterm()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits for the log's "<prefix> <window id>" line and gives that window the focus.
    bool focusOnceLogged(const QString &prefix)
    {
        const std::optional<QString> line = shell.waitForLog(prefix + QLatin1Char(' '));
        if (!line)
            return false;
        m_window = line->section(QLatin1Char(' '), 1, 1);
        // Mapped a moment after bash starts: focus is refused until then.
        return waitUntil([&] { return xdotool({"windowfocus", "--sync", m_window}); });
    }

    // Double-clicks the first row's first word, as a user selects it.
    bool doubleClickFirstWord() { return doubleClickFirstWordIn(m_window); }

    ShellRecord shell;

private:
    QProcess m_process;
    QString m_window;
};

// A terminal program other than xterm running an interactive bash, which logs
// "prompt <window id>" at each prompt: alacritty, or GNOME Terminal with a server of its
// own (one per test, under its own application id, in the test's environment).
class ShellTerminal {
public:
    enum Program { alacritty, gnomeTerminal };

    explicit ShellTerminal(Program program)
    {
        QProcessEnvironment environment = shell.environment();
        // GNOME Terminal refuses to start without a UTF-8 locale; its settings stay in memory.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // alacritty draws with OpenGL, which Xvfb has only in software.
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        const QStringList bash = {QStringLiteral("bash"), QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                  QStringLiteral("-i")};
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (program == alacritty) {
            m_process.start(QStringLiteral("alacritty"), QStringList{QStringLiteral("-e")} + bash);
            return;
        }
        const QString appId = QStringLiteral("org.velmo.TestTerminal%1").arg(QCoreApplication::applicationPid());
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedChannels);
        m_server.start(QStringLiteral("/usr/libexec/gnome-terminal-server"), {QStringLiteral("--app-id"), appId});
        // Started before the server is on the bus, the client would ask the bus to start it.
        if (!waitUntil([&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(appId); }))
            return;
        m_process.start(QStringLiteral("gnome-terminal"),
                        QStringList{QStringLiteral("--app-id"), appId, QStringLiteral("--")} + bash);
    }
    ~ShellTerminal()
    {
        for (QProcess *process : {&m_process, &m_server}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Waits for the first prompt and gives its window the focus.
    bool focusAtThePrompt()
    {
        const std::optional<QString> line = shell.waitForLog(QStringLiteral("prompt "));
        if (!line)
            return false;
        QString window = line->section(QLatin1Char(' '), 1, 1);
        // GNOME Terminal tells its shell no window id: its server's window is the one.
        if (window.isEmpty() && !waitUntil([&] { return !(window = windowOf(m_server.processId())).isEmpty(); }))
            return false;
        m_window = window;
        return waitUntil([&] { return xdotool({"windowfocus", "--sync", window}); });
    }

    // Double-clicks the first row's first word, as a user selects it.
    bool doubleClickFirstWord() { return doubleClickFirstWordIn(m_window); }

    ShellRecord shell;

private:
    QProcess m_server;
    QProcess m_process;
    QString m_window;
};

// qterminal running bash on `script`.
class Qterminal {
public:
    explicit Qterminal(const QString &script)
    {
        QProcessEnvironment environment = shell.environment();
        // The tests' own Qt platform is offscreen; qterminal's must be the display's.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral("qterminal"));
        m_process.setArguments({QStringLiteral("-e"), QStringLiteral("bash"), QStringLiteral("--norc"),
                                QStringLiteral("--noprofile"), shell.writeScript(script)});
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
    }
    ~Qterminal()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits for the log's "<prefix> ..." line and gives the terminal's window the focus.
    bool focusOnceLogged(const QString &prefix)
    {
        if (!shell.waitForLog(prefix + QLatin1Char(' ')))
            return false;
        return waitUntil([&] {
            const QString window = windowOf(m_process.processId());
            return !window.isEmpty() && xdotool({"windowfocus", "--sync", window});
        });
    }

    ShellRecord shell;

private:
    QProcess m_process;
};

// The process ids of `pid`'s children.
QStringList childrenOf(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A session in the terminal: its start (the selection read) and its paste, and then the
// moment the terminal has read the pasted text.
void dictate(RealDesktop &desktop, const QString &text)
{
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    ASSERT_TRUE(desktop.paste(text));
    EXPECT_TRUE(waitUntil([&] { return !desktop.service.isSelectionRestorePending(); }));
}

// Dictations at a prompt, with the user's own text on the clipboard: each one, and nothing
// else, joins what the user typed. GNOME Terminal asks what the clipboard holds on each
// change; alacritty reads it over a connection of its own, not its window's.
void dictateTwiceAtAPrompt(RealDesktop &desktop, ShellTerminal &terminal)
{
    desktop.clipboard.setText(QStringLiteral("USERCLIP"));
    ASSERT_TRUE(terminal.focusAtThePrompt());
    const QStringList dictations = {QStringLiteral("one"), QStringLiteral("two")};
    for (qsizetype i = 0; i < dictations.size(); ++i) {
        ASSERT_TRUE(xdotool({"type", "echo "}));
        dictate(desktop, dictations[i]);
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(waitUntil([&] { return terminal.shell.history().size() > i; }));
    }
    EXPECT_EQ(terminal.shell.history(), (QStringList{"echo one", "echo two"}));
}

// A program running in the terminal while the user dictates: it logs "running <window id>
// <shell pid>" (the window id only where the terminal names it), sleeps, then logs each
// line it reads, and logs an interrupt (Ctrl+C) if one comes.
const QString runningProgram = QStringLiteral(R"(trap 'echo interrupted >> "$LOG"' INT
echo "running $WINDOWID $$" >> "$LOG"
sleep 300
echo "sleep ended" >> "$LOG"
while IFS= read -r line; do echo "line:$line" >> "$LOG"; done
)");

// A dictation while that program runs in `terminal` neither interrupts it nor is lost: it
// waits in the terminal's input for whoever reads it next.
template<class Terminal>
void expectADictationToWaitForTheRunningProgram(RealDesktop &desktop, Terminal &terminal)
{
    ASSERT_TRUE(terminal.focusOnceLogged(QStringLiteral("running")));
    const QString shell = terminal.shell.waitForLog(QStringLiteral("running"))->section(QLatin1Char(' '), 2, 2);
    QStringList sleeper;
    ASSERT_TRUE(waitUntil([&] { return !(sleeper = childrenOf(shell)).isEmpty(); }));

    dictate(desktop, QStringLiteral("Hello world."));

    ASSERT_EQ(::kill(sleeper.first().toInt(), SIGTERM), 0) << "sleep is still running";
    ASSERT_TRUE(terminal.shell.waitForLog(QStringLiteral("sleep ended")));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_EQ(terminal.shell.waitForLog(QStringLiteral("line:")), QStringLiteral("line:Hello world."));
    EXPECT_FALSE(terminal.shell.log().contains(QStringLiteral("interrupted")))
        << terminal.shell.log().join('\n').toStdString();
}

} // namespace

TEST(Xterm, DictationDuringARunningProgramNeitherInterruptsItNorIsLost)
{
    REQUIRE_TERMINAL();
    RealDesktop desktop;
    Xterm xterm(runningProgram);
    expectADictationToWaitForTheRunningProgram(desktop, xterm);
}

TEST(Xterm, DictationAtAPromptJoinsWhatTheUserTyped)
{
    REQUIRE_TERMINAL();
    RealDesktop desktop;
    Xterm xterm({});
    ASSERT_TRUE(xterm.focusOnceLogged(QStringLiteral("prompt")));
    ASSERT_TRUE(xdotool({"type", "echo partial "}));

    dictate(desktop, QStringLiteral("Hello world."));

    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitUntil([&] { return !xterm.shell.history().isEmpty(); }));
    EXPECT_EQ(xterm.shell.history(), QStringList{"echo partial Hello world."});
}

TEST(Xterm, ACommandOnATerminalSelectionReadsItFromPrimary)
{
    REQUIRE_TERMINAL();
    RealDesktop desktop;
    Xterm xterm(QStringLiteral(R"(trap 'echo interrupted >> "$LOG"' INT
trap 'echo quit >> "$LOG"' QUIT
clear
echo "selectme and not this"
echo "running $WINDOWID" >> "$LOG"
sleep 300
)"));
    ASSERT_TRUE(xterm.focusOnceLogged(QStringLiteral("running")));
    const xcb_window_t ownerBefore = primarySelectionOwner();
    ASSERT_TRUE(xterm.doubleClickFirstWord());
    ASSERT_TRUE(waitUntil([&] { return primarySelectionOwner() != ownerBefore && primarySelectionOwner() != XCB_NONE; }));
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("selectme"));
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore) << "no copy probe";
    // Keys reach the program in order: an interrupt sent by the session came before this.
    ASSERT_TRUE(xdotool({"key", "ctrl+backslash"}));
    ASSERT_TRUE(xterm.shell.waitForLog(QStringLiteral("quit")));
    EXPECT_FALSE(xterm.shell.log().contains(QStringLiteral("interrupted"))) << xterm.shell.log().join('\n').toStdString();
}

// At a prompt in `terminal`, which has the focus: a word double-clicked there is the
// selection until the user types on, and is again once selected anew (the terminal already
// owns PRIMARY then, and takes it again).
template<class Terminal>
void expectASelectionTypedPastToBeNoSelection(RealDesktop &desktop, Terminal &terminal)
{
    ASSERT_TRUE(xdotool({"type", "--delay", "0", "echo selectme\n"}));
    ASSERT_TRUE(waitUntil([&] { return terminal.shell.history().size() == 1; }));
    const xcb_window_t ownerBefore = primarySelectionOwner();
    ASSERT_TRUE(terminal.doubleClickFirstWord());
    ASSERT_TRUE(waitUntil([&] { return primarySelectionOwner() != ownerBefore && primarySelectionOwner() != XCB_NONE; }));
    // A shortcut (the end of the line) is no typing.
    ASSERT_TRUE(xdotool({"key", "ctrl+e"}));
    ASSERT_TRUE(desktop.selectedText().has_value()) << "selected just now";

    ASSERT_TRUE(xdotool({"type", "--delay", "0", "true\n"}));
    ASSERT_TRUE(waitUntil([&] { return terminal.shell.history().size() == 2; }));
    EXPECT_EQ(desktop.selectedText(), std::nullopt) << "typed past";

    ASSERT_TRUE(terminal.doubleClickFirstWord());
    EXPECT_TRUE(waitUntil([&] { return desktop.selectedText().has_value(); })) << "selected again";
}

// A word double-clicked in a terminal stays its PRIMARY selection long after the user has
// typed on: by then it is no selection, and a dictation stays a dictation. alacritty does
// not say when it took the selection; the X server does.
TEST(Terminal, ASelectionTypedPastIsNoSelectionButANewOneIs)
{
    REQUIRE_TERMINAL();
    for (const QString program : {QStringLiteral("xterm"), QStringLiteral("xfce4-terminal")}) {
        SCOPED_TRACE(program.toStdString());
        VELMO_REQUIRE_NONE_MISSING(missingProgram(program));
        RealDesktop desktop;
        Xterm terminal({}, program);
        ASSERT_TRUE(terminal.focusOnceLogged(QStringLiteral("prompt")));
        expectASelectionTypedPastToBeNoSelection(desktop, terminal);
    }
    SCOPED_TRACE("alacritty");
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("alacritty")));
    RealDesktop desktop;
    ShellTerminal terminal(ShellTerminal::alacritty);
    ASSERT_TRUE(terminal.focusAtThePrompt());
    expectASelectionTypedPastToBeNoSelection(desktop, terminal);
}

TEST(Qterminal, DictationDuringARunningProgramNeitherInterruptsItNorIsLost)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("qterminal")));
    RealDesktop desktop;
    Qterminal terminal(runningProgram);
    expectADictationToWaitForTheRunningProgram(desktop, terminal);
}

// A terminal known only by its pseudo-terminal (xterm under a class no list names) gets no
// paste key: one it did not bind would reach the program running there as an escape
// sequence. Nothing is typed, and the dictation is left on the clipboard.
TEST(UnlistedTerminal, GetsNoKeyAndTheDictationStaysOnTheClipboard)
{
    REQUIRE_TERMINAL();
    RealDesktop desktop;
    Xterm xterm({}, QStringLiteral("xterm"), QStringLiteral("UnlistedTerminal"));
    ASSERT_TRUE(xterm.focusOnceLogged(QStringLiteral("prompt")));
    ASSERT_TRUE(xdotool({"type", "echo partial"}));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.paste(QStringLiteral("Hello world.")));

    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitUntil([&] { return !xterm.shell.history().isEmpty(); }));
    EXPECT_EQ(xterm.shell.history(), QStringList{"echo partial"});
    auto clipboard = start([&desktop](CancellationToken) { return desktop.clipboard.readText(); });
    EXPECT_EQ(finish(clipboard).take(), QStringLiteral("Hello world."));
}

TEST(VteTerminal, DictationAtAPromptJoinsWhatTheUserTyped)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingGtk(true));
    // The tree read on a worker, as the application does: a terminal's stream of
    // accessibility events must not reach the thread that waits here.
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    ShellRecord shell;
    GtkFieldTarget terminal({"--terminal"}, shell.environment());
    ASSERT_TRUE(terminal.waitUntilFrontmost(desktop.tree, desktop.treeReads));
    ASSERT_TRUE(shell.waitForLog(QStringLiteral("prompt")));
    ASSERT_TRUE(xdotool({"type", "echo partial "}));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    ASSERT_TRUE(desktop.paste(QStringLiteral("Hello world.")));

    ASSERT_TRUE(xdotool({"key", "Return"}));
    // Put back once the terminal has taken the text and the user typed on.
    EXPECT_TRUE(waitUntil([&] { return !desktop.service.isRestorePending(); }));
    EXPECT_TRUE(waitUntil([&] { return !shell.history().isEmpty(); }));
    EXPECT_EQ(shell.history(), QStringList{"echo partial Hello world."}) << shell.log().join('\n').toStdString();
}

TEST(GnomeTerminal, DictationsAtAPromptJoinWhatTheUserTyped)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("gnome-terminal")));
    RealDesktop desktop;
    ShellTerminal terminal(ShellTerminal::gnomeTerminal);
    dictateTwiceAtAPrompt(desktop, terminal);
}

TEST(Alacritty, DictationsAtAPromptJoinWhatTheUserTyped)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("alacritty")));
    RealDesktop desktop;
    ShellTerminal terminal(ShellTerminal::alacritty);
    dictateTwiceAtAPrompt(desktop, terminal);
}

TEST(Alacritty, ACommandOnASelectionThereReadsIt)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("alacritty")));
    RealDesktop desktop;
    ShellTerminal terminal(ShellTerminal::alacritty);
    ASSERT_TRUE(terminal.focusAtThePrompt());
    ASSERT_TRUE(xdotool({"type", "clear; echo selectme and not this"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return terminal.shell.history().size() == 1; }));
    const xcb_window_t ownerBefore = primarySelectionOwner();
    ASSERT_TRUE(terminal.doubleClickFirstWord());
    ASSERT_TRUE(waitUntil([&] { return primarySelectionOwner() != ownerBefore && primarySelectionOwner() != XCB_NONE; }));

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("selectme"));
}
