// The accessibility service against terminals running bash on the test display (xterm,
// GNOME Terminal, alacritty, qterminal, termit, pterm, GNOME Console, zutty, a VTE terminal
// known by its accessibility role, and xterm under a class no list names, known by its
// pseudo-terminal alone), and against Geany and Kate, editors with a terminal tab: a session's
// start and its paste must neither interrupt the running program nor erase what the user
// typed, the dictation must reach the terminal, a selection made there is read, and the
// user's clipboard stays theirs.
#include "EditorPrograms.h"
#include "GtkFieldTarget.h"
#include "ProgramWindows.h"
#include "TargetProgram.h"

#include "platform/linux/PseudoTerminalMaster.h"
#include "support/Printers.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11DesktopPieces.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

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
                          QStringLiteral("80x12+0+0"), QStringLiteral("-l"), QStringLiteral("-lf"), screenLog(),
                          QStringLiteral("-e")}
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

    // Waits until xterm has taken `text` from the program to show it.
    bool shows(const QString &text)
    {
        return waitUntil([&] {
            QFile log(screenLog());
            return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
        });
    }

    ShellRecord shell;

private:
    // What xterm was given to show, as it logs it.
    QString screenLog() const { return shell.path(QStringLiteral("screen.log")); }

    QProcess m_process;
    QString m_window;
};

// A terminal program that runs a command: its arguments before the command's, and whether
// it takes the command as one string.
struct ShellProgram {
    const char *name;
    QString executable;
    QStringList options;
    bool commandAsOneString = false;
};

// A terminal program other than xterm running an interactive bash, which logs
// "prompt <window id>" at each prompt: alacritty, GNOME Terminal with a server of its
// own (one per test, under its own application id, in the test's environment), or another.
class ShellTerminal {
public:
    enum Program { alacritty, gnomeTerminal };

    explicit ShellTerminal(Program program)
    {
        m_process.setProcessEnvironment(environment());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (program == alacritty) {
            m_process.start(QStringLiteral("alacritty"), QStringList{QStringLiteral("-e")} + bash);
            return;
        }
        const QProcessEnvironment environment = this->environment();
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
    explicit ShellTerminal(const ShellProgram &program)
    {
        m_process.setProcessEnvironment(environment());
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        const QStringList command = program.commandAsOneString ? QStringList{bash.join(QLatin1Char(' '))} : bash;
        m_process.start(program.executable, program.options + command);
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
        // GNOME Terminal tells its shell no window id: its server's window is the one. Nor
        // do some others: theirs is their own.
        const qint64 owner = m_server.processId() != 0 ? m_server.processId() : m_process.processId();
        if (window.isEmpty() && !waitUntil([&] { return !(window = windowOf(owner)).isEmpty(); }))
            return false;
        m_window = window;
        return waitUntil([&] { return xdotool({"windowfocus", "--sync", window}); });
    }

    // Double-clicks the first row's first word, as a user selects it.
    bool doubleClickFirstWord() { return doubleClickFirstWordIn(m_window); }

    ShellRecord shell;

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = shell.environment();
        // GNOME Terminal refuses to start without a UTF-8 locale; its settings stay in memory.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // alacritty and zutty draw with OpenGL, which Xvfb has only in software.
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        return environment;
    }

    const QStringList bash = {QStringLiteral("bash"), QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                              QStringLiteral("-i")};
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

// Between a session's start and its paste: the user speaks, holding the hotkey, for a second.
void speakForASecond()
{
    QElapsedTimer speaking;
    speaking.start();
    waitUntil([&] { return speaking.elapsed() >= 1000; });
}

// A session in the terminal: its start (the selection read) and its paste, and then the
// moment the terminal has read the pasted text.
void dictate(RealDesktop &desktop, const QString &text)
{
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    ASSERT_TRUE(desktop.paste(text));
    EXPECT_TRUE(waitUntil([&] { return !desktop.service.isSelectionRestorePending(); }));
}

// A session at a bash prompt, done once the user sees the prompt's line end with `line`. A
// terminal still starting on a busy machine may read the paste after the session's bound:
// the words are then its key's however late it reads, and the line shows them.
void dictateAtThePrompt(RealDesktop &desktop, const ShellRecord &shell, const QString &text, const QString &line)
{
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    desktop.paste(text);
    ASSERT_TRUE(shell.waitUntilTheLineEndsWith(line)) << shell.log().join(QLatin1Char('\n')).toStdString();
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
        dictateAtThePrompt(desktop, terminal.shell, dictations[i], QStringLiteral("echo ") + dictations[i]);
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

// What the file at `path` holds; empty when there is none.
QString contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// In a terminal on no list, whose program writes out each key as it comes to `typed`, the
// user has typed "partial ": a dictation there sends no key and types nothing, and
// Shift+Insert, the key the bubble names, pastes it.
void expectTheKeyNamedToPasteTheDictation(RealDesktop &desktop, const QString &typed)
{
    ASSERT_TRUE(waitUntil([&] { return contentsOf(typed) == QLatin1String("partial "); }));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.paste(QStringLiteral("Hello world.")));
    EXPECT_EQ(contentsOf(typed), QStringLiteral("partial ")) << "nothing typed";

    EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::selectionPaste) << "the key the bubble names";
    ASSERT_TRUE(xdotool({"key", "shift+Insert"}));
    EXPECT_TRUE(waitUntil([&] { return contentsOf(typed) == QLatin1String("partial Hello world."); }, 20000))
        << contentsOf(typed).toStdString();
}

// The user's clipboard, an image and its caption, held by another program.
class ImageOnTheClipboard {
public:
    bool owned() const
    {
        return waitUntil([&] { return m_owner.ownsTheClipboard(); });
    }
    // Where what another program reads from the clipboard now differs from it; none when
    // every format is there.
    std::optional<std::string> differenceFromWhatOthersRead() const
    {
        std::optional<ClipboardContents> read;
        if (!runAsAnotherProgram([&] { read = readWholeClipboard(); }) || !read)
            return "nothing read";
        return differenceBetween(m_contents, *read);
    }

private:
    QByteArray m_image = QByteArray("\x89PNG\r\n\x1a\n", 8) + numbered(4096);
    ScriptedClipboardOwner m_owner{{{"UTF8_STRING", "caption"}, {"image/png", m_image}},
                                   ScriptedClipboardOwner::Answers::everything};
    ClipboardContents m_contents{{{"text/plain", "caption"}, {"image/png", m_image}}};
};

// The terminals on the list of paste keys that are known by their class alone (GNOME
// Console's terminal has no terminal role, and termit's role says nothing of its keys).
const ShellProgram listedTerminals[] = {
    {"termit", QStringLiteral("termit"), {QStringLiteral("-e")}, true},
    {"pterm", QStringLiteral("pterm"), {QStringLiteral("-e")}},
    {"kgx", QStringLiteral("kgx"), {QStringLiteral("-e")}},
    // zutty finds its font by name, and Debian has not the one it asks for by default.
    {"zutty",
     QStringLiteral("zutty"),
     {QStringLiteral("-font"), QStringLiteral("DejaVuSansMono"), QStringLiteral("-e")}},
};

void PrintTo(const ShellProgram &program, std::ostream *out)
{
    *out << program.name;
}

class ListedTerminal : public ::testing::TestWithParam<ShellProgram> {};

} // namespace

TEST(Xterm, DictationDuringARunningProgramNeitherInterruptsItNorIsLost)
{
    REQUIRE_TERMINAL();
    RealDesktop desktop;
    Xterm xterm(runningProgram);
    expectADictationToWaitForTheRunningProgram(desktop, xterm);
}

// A dictation (or a model's answer) holding a control character would reach the program
// running in the terminal as a key: ^C interrupts it. It is never typed there, and waits
// for the user's own paste.
TEST(Xterm, ATextHoldingAControlCharacterIsNeverTypedIntoTheRunningProgram)
{
    REQUIRE_TERMINAL();
    RealDesktop desktop;
    Xterm xterm(runningProgram);
    ASSERT_TRUE(xterm.focusOnceLogged(QStringLiteral("running")));
    const QString shell = xterm.shell.waitForLog(QStringLiteral("running"))->section(QLatin1Char(' '), 2, 2);
    QStringList sleeper;
    ASSERT_TRUE(waitUntil([&] { return !(sleeper = childrenOf(shell)).isEmpty(); }));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.paste(QStringLiteral("Stop\x03 now.")));
    EXPECT_TRUE(desktop.service.lastTextKeptFromTheProgram());

    ::kill(sleeper.first().toInt(), SIGTERM);
    ASSERT_TRUE(xterm.shell.waitForLog(QStringLiteral("sleep ended")));
    EXPECT_FALSE(xterm.shell.log().contains(QStringLiteral("interrupted"))) << xterm.shell.log().join('\n').toStdString();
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
    ASSERT_TRUE(xterm.doubleClickFirstWord());
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("selectme"));
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore) << "no copy probe";
    // Keys reach the program in order: an interrupt sent by the session came before this.
    ASSERT_TRUE(xdotool({"key", "ctrl+backslash"}));
    ASSERT_TRUE(xterm.shell.waitForLog(QStringLiteral("quit")));
    EXPECT_FALSE(xterm.shell.log().contains(QStringLiteral("interrupted"))) << xterm.shell.log().join('\n').toStdString();
}

// A pager (less) shows a file in xterm; the user selects a word of it, or from one line
// into the next, and speaks a command. What the pager is sent it takes as its own commands
// (Q quits it, and the rest would reach the shell after it): the command's result is kept
// for the user's paste, and the pager still runs until the user leaves it with q, after
// which nothing else waits in the terminal's input.
TEST(Xterm, ACommandOnTextSelectedInAPagerIsKeptForTheUsersPaste)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("less")));
    for (const bool twoLines : {false, true}) {
        SCOPED_TRACE(twoLines ? "two lines" : "a word");
        RealDesktop desktop;
        Xterm xterm(QStringLiteral(R"(printf 'alpha beta\ngamma delta\n' > "$HOME/words.txt"
echo "running $WINDOWID" >> "$LOG"
less "$HOME/words.txt"
stty -icanon min 0 time 0
echo "after less:[$(dd bs=256 count=1 2>/dev/null)]" >> "$LOG"
sleep 300
)"));
        ASSERT_TRUE(xterm.focusOnceLogged(QStringLiteral("running")));
        const QString window = xterm.shell.waitForLog(QStringLiteral("running"))->section(QLatin1Char(' '), 1, 1);
        // As the user does once the page shows: a double click, or a drag into the next line.
        ASSERT_TRUE(xterm.shows(QStringLiteral("gamma delta")));
        ASSERT_TRUE(twoLines ? xdotool({"mousemove", "--window", window, "3", "6", "mousedown", "1", "mousemove",
                                        "--window", window, "27", "19", "mouseup", "1"})
                             : xterm.doubleClickFirstWord());
        const std::optional<QString> selected = desktop.selectedText();
        ASSERT_TRUE(selected.has_value());
        EXPECT_EQ(selected->contains(QLatin1Char('\n')), twoLines) << selected->toStdString();

        EXPECT_FALSE(desktop.replaceSelection(selected->toUpper()));
        EXPECT_TRUE(desktop.service.lastTextKeptFromTheProgram());

        ASSERT_TRUE(xdotool({"key", "q"}));
        EXPECT_EQ(xterm.shell.waitForLog(QStringLiteral("after less:")), QStringLiteral("after less:[]"));
    }
}

// At a prompt in `terminal`, which has the focus: a word double-clicked there is the
// selection until the user types on, and is again once selected anew (the terminal already
// owns PRIMARY then, and takes it again).
template<class Terminal>
void expectASelectionTypedPastToBeNoSelection(RealDesktop &desktop, Terminal &terminal)
{
    ASSERT_TRUE(xdotool({"type", "--delay", "0", "echo selectme\n"}));
    ASSERT_TRUE(waitUntil([&] { return terminal.shell.history().size() == 1; }));
    ASSERT_TRUE(terminal.doubleClickFirstWord());
    // A shortcut (the end of the line) is no typing.
    ASSERT_TRUE(xdotool({"key", "ctrl+e"}));
    ASSERT_TRUE(desktop.selectedText().has_value()) << "selected just now";

    ASSERT_TRUE(xdotool({"type", "--delay", "0", "true\n"}));
    ASSERT_TRUE(waitUntil([&] { return terminal.shell.history().size() == 2; }));
    EXPECT_EQ(desktop.selectedText(), std::nullopt) << "typed past";

    ASSERT_TRUE(terminal.doubleClickFirstWord());
    EXPECT_TRUE(desktop.selectedText().has_value()) << "selected again";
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

// qterminal pastes a dictation with Shift+Insert, from PRIMARY, while the clipboard offers
// it too: the user's own Ctrl+Shift+V afterwards pastes what they copied, not the words again.
TEST(Qterminal, TheUsersPasteAfterADictationGivesTheirClipboard)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("qterminal")));
    ScriptedClipboardOwner user({{"UTF8_STRING", "USERCLIP"}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop;
    Qterminal terminal(QStringLiteral(R"(echo "reading $WINDOWID $$" >> "$LOG"
while IFS= read -r line; do echo "line:$line" >> "$LOG"; done
)"));
    ASSERT_TRUE(terminal.focusOnceLogged(QStringLiteral("reading")));

    dictate(desktop, QStringLiteral("Hello world."));
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+v"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_EQ(terminal.shell.waitForLog(QStringLiteral("line:")), QStringLiteral("line:Hello world.USERCLIP"))
        << terminal.shell.log().join('\n').toStdString();
}

// A terminal known only by its pseudo-terminal (xterm under a class no list names) gets no
// paste key: one it did not bind would reach the program running there as an escape
// sequence. Nothing is typed; the key the bubble names pastes the dictation there, and
// other programs keep the user's clipboard meanwhile. (What reaches the terminal's program
// is written out as it comes, without waiting for a Return.)
TEST(UnlistedTerminal, GetsNoKeyAndTheKeyNamedPastesTheDictation)
{
    REQUIRE_TERMINAL();
    ImageOnTheClipboard user;
    ASSERT_TRUE(user.owned());
    RealDesktop desktop;
    Xterm xterm(QStringLiteral(R"(stty -icanon
echo "running $WINDOWID" >> "$LOG"
exec cat -v > "$HOME/typed"
)"),
                QStringLiteral("xterm"), QStringLiteral("UnlistedTerminal"));
    ASSERT_TRUE(xterm.focusOnceLogged(QStringLiteral("running")));
    const QString typed = xterm.shell.path(QStringLiteral("typed"));
    ASSERT_TRUE(xdotool({"type", "partial "}));
    expectTheKeyNamedToPasteTheDictation(desktop, typed);
    EXPECT_EQ(user.differenceFromWhatOthersRead(), std::nullopt);
}

// A terminal whose paste key is listed gets that key: the dictation arrives whole, nothing
// else is typed (a ^V would make the user's Return literal, and the command would not run),
// and other programs keep the user's clipboard, an image with it.
TEST_P(ListedTerminal, ADictationArrivesWholeAndTheReturnAfterItRunsTheCommand)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(GetParam().executable));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    ImageOnTheClipboard user;
    ASSERT_TRUE(user.owned());
    RealDesktop desktop;
    ShellTerminal terminal(GetParam());
    ASSERT_TRUE(terminal.focusAtThePrompt());
    ASSERT_TRUE(xdotool({"type", "echo partial "}));

    dictateAtThePrompt(desktop, terminal.shell, QStringLiteral("Hello world."),
                       QStringLiteral("echo partial Hello world."));

    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitUntil([&] { return !terminal.shell.history().isEmpty(); }));
    EXPECT_EQ(terminal.shell.history(), QStringList{"echo partial Hello world."});
    EXPECT_EQ(user.differenceFromWhatOthersRead(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Programs, ListedTerminal, ::testing::ValuesIn(listedTerminals),
                         [](const auto &info) { return std::string(info.param.name); });

// Geany holds a pseudo-terminal for its terminal tab, yet its editor has the focus: a
// dictation and a command on a selection there land as in any editor, and other programs
// keep the user's clipboard, an image with it. Where the session's bounded read of its
// large tree does not show the editor in time (a busy machine), no key is sent, and the
// key the bubble names pastes the words there.
TEST(Geany, ItsEditorTakesADictationAndACommand)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("geany")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    ImageOnTheClipboard user;
    ASSERT_TRUE(user.owned());
    RealDesktop desktop;
    Geany geany(QStringLiteral("selectme and not this"));
    ASSERT_TRUE(geany.activate(desktop.tree));
    // Its terminal tab starts its shell once the window is up.
    ASSERT_TRUE(waitUntil([&] { return holdsPseudoTerminalMaster(pid_t(geany.pid())); })) << "its terminal tab's";
    const auto pasteOrPressTheKeyNamed = [&](const QString &text) {
        if (desktop.paste(text))
            return;
        EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::selectionPaste) << "the key the bubble names";
        EXPECT_TRUE(xdotool({"key", "shift+Insert"}));
    };

    ASSERT_TRUE(xdotool({"key", "End"}));
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    pasteOrPressTheKeyNamed(QStringLiteral(" twice"));
    EXPECT_EQ(geany.firstLineOnceSaved(QStringLiteral("selectme and not this twice")),
              QStringLiteral("selectme and not this twice"));

    ASSERT_TRUE(xdotool({"key", "ctrl+Home", "shift+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right",
                         "shift+Right", "shift+Right", "shift+Right"}));
    EXPECT_EQ(desktop.selectedText(), QStringLiteral("selectme"));
    pasteOrPressTheKeyNamed(QStringLiteral("Replaced"));
    EXPECT_EQ(geany.firstLineOnceSaved(QStringLiteral("Replaced and not this twice")),
              QStringLiteral("Replaced and not this twice"));
    EXPECT_EQ(user.differenceFromWhatOthersRead(), std::nullopt);
}

// Geany's tree is large (some 700 elements): on a busy machine a walk of its window does not
// reach the editor within a session start's bound, while what Geany told the bus took its
// focus shows it at once; with all cores busy even that may answer only after the bound,
// while the user speaks. With the terminal tab open, every dictation in a row gets Ctrl+V
// and arrives. The tree is read on a worker, as the application does.
TEST(Geany, ItsEditorTakesEveryDictationInARow)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("geany")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    Geany geany(QStringLiteral("Notes:"));
    ASSERT_TRUE(geany.activate(desktop.tree));
    // Its terminal tab starts its shell once the window is up.
    ASSERT_TRUE(waitUntil([&] { return holdsPseudoTerminalMaster(pid_t(geany.pid())); })) << "its terminal tab's";
    ASSERT_TRUE(xdotool({"key", "End"}));

    QString expected = QStringLiteral("Notes:");
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(desktop.selectedText(), std::nullopt);
        speakForASecond();
        const QString words = QStringLiteral(" dictation %1.").arg(i);
        EXPECT_TRUE(desktop.paste(words));
        EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::paste);
        expected += words;
    }
    EXPECT_EQ(geany.firstLineOnceSaved(expected), expected);
}

// After a dictation Geany read, the user pastes what they copied through the Edit menu by
// keyboard (Alt+E, P), then with Ctrl+V: each gives the user's clipboard, not the words again.
TEST(Geany, TheUsersPastesAfterADictationByMenuAndKeyGiveTheirClipboard)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("geany")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    ScriptedClipboardOwner user({{"UTF8_STRING", "USERCLIP"}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    Geany geany(QStringLiteral("Notes:"));
    ASSERT_TRUE(geany.activate(desktop.tree));
    ASSERT_TRUE(xdotool({"key", "End"}));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_TRUE(desktop.paste(QStringLiteral(" Hello.")));
    ASSERT_TRUE(xdotool({"key", "alt+e"}));
    ASSERT_TRUE(xdotool({"key", "p"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    const QString expected = QStringLiteral("Notes: Hello.USERCLIPUSERCLIP");
    EXPECT_EQ(geany.firstLineOnceSaved(expected), expected);
}

// Kate's editor with its tree takes every dictation with Ctrl+V, also with the terminal
// panel open; in the panel (Konsole's part, where Kate's editor claims Shift+Insert) no key
// is sent, and the key the bubble names, Ctrl+Shift+V, pastes the dictation.
TEST(Kate, ItsEditorTakesEveryDictationAndInItsTerminalPanelTheKeyNamedPastes)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("kate")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    Kate kate(QStringLiteral("Notes:"), Kate::withItsTree);
    ASSERT_TRUE(kate.activate());
    ASSERT_TRUE(waitUntil([&] { return frontmostBundleId(desktop.tree) == QLatin1String("kate"); }));
    ASSERT_TRUE(kate.openTheTerminalPanel());
    const QString typed = kate.shell.path(QStringLiteral("typed"));
    ASSERT_TRUE(xdotool({"type", "stty -icanon; exec cat -v > \"$HOME/typed\"\n"}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed); }));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.paste(QStringLiteral("Hello world.")));
    EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::terminalPaste) << "the key the bubble names";
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+v"}));
    EXPECT_TRUE(waitUntil([&] { return contentsOf(typed) == QLatin1String("Hello world."); }, 20000))
        << contentsOf(typed).toStdString();

    ASSERT_TRUE(kate.clickInTheEditor());
    ASSERT_TRUE(xdotool({"key", "ctrl+Home", "End"}));
    QStringList dictations;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(desktop.selectedText(), std::nullopt);
        speakForASecond();
        dictations.append(QStringLiteral(" dictation %1.").arg(i));
        EXPECT_TRUE(desktop.paste(dictations.last()));
        EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::paste);
    }
    // Each arrives once, and nothing is lost. (Where: Kate's Ctrl+C without a selection
    // copies the line, and its next paste then goes in as a line, at the line's start.)
    QString line;
    EXPECT_TRUE(waitUntil([&] {
        line = kate.firstLineSaved();
        return std::ranges::all_of(dictations, [&](const QString &words) { return line.count(words) == 1; });
    }));
    for (const QString &words : dictations)
        line.remove(words);
    EXPECT_EQ(line, QStringLiteral("Notes:"));
}

// Kate's tree, as it answers on a busy machine: after a session start's bound.
class LateTree final : public AccessibilityTree {
public:
    explicit LateTree(AccessibilityTree &tree)
        : m_tree(tree)
    {
    }
    std::optional<FrontmostApplication> frontmostApplication() override
    {
        std::this_thread::sleep_for(AccessibilityService::treeReadBound + std::chrono::milliseconds(300));
        return m_tree.frontmostApplication();
    }

private:
    AccessibilityTree &m_tree;
};

// With its terminal panel opened (its program holds a pseudo-terminal) and its tree
// answering late, a session on a word selected in Kate's editor starts as a dictation. The
// late answer shows the word: it is told to the session as its selection, a dictation's
// words never go over it, and the command the session becomes replaces it.
TEST(Kate, ALateTreeNeverPastesADictationOverTheSelectedWord)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("kate")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    RealDesktop desktop(AccessibilityService::copyWait, std::make_unique<XTestKeySynthesizer>(),
                        Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    LateTree lateTree(desktop.tree);
    AccessibilityService service{{lateTree, desktop.clipboard, *desktop.keys, desktop.settingsPane, Clock::system(),
                                  desktop.treeReads, desktop.copyProbeWait, &desktop.windowClass,
                                  &desktop.primarySelection, &desktop.windowFacts}};
    Kate kate(QStringLiteral("w2 quiet"), Kate::withItsTree);
    ASSERT_TRUE(kate.activate());
    ASSERT_TRUE(waitUntil([&] { return frontmostBundleId(desktop.tree) == QLatin1String("kate"); }));
    ASSERT_TRUE(kate.openTheTerminalPanel());
    ASSERT_TRUE(kate.clickInTheEditor());
    ASSERT_TRUE(xdotool({"key", "ctrl+Home", "End", "shift+ctrl+Left"}));

    for (const bool becameACommand : {false, true}) {
        SCOPED_TRACE(becameACommand ? "the command it became" : "a dictation");
        std::optional<QString> told;
        service.onLateCopy([&told](const CopyEvidence &copy) { told = copy.copied; });
        auto selection = start([&service](CancellationToken token) { return service.getSelectedText(token); });
        EXPECT_EQ(finish(selection).take(), std::nullopt);
        // The user speaks on while the tree answers.
        EXPECT_TRUE(waitUntil([&] { return told.has_value(); }));
        EXPECT_EQ(told, QStringLiteral("quiet"));
        if (becameACommand) {
            auto paste = start([&service](CancellationToken token) { return service.replaceSelection("QUIET", token); });
            EXPECT_TRUE(finish(paste).get());
            EXPECT_EQ(kate.firstLineOnceSaved(QStringLiteral("w2 QUIET")), QStringLiteral("w2 QUIET"));
        } else {
            auto paste = start(
                [&service](CancellationToken token) { return service.insertText("Make it upper case.", token); });
            EXPECT_FALSE(finish(paste).get());
            EXPECT_EQ(kate.firstLineOnceSaved(QStringLiteral("w2 quiet")), QStringLiteral("w2 quiet"))
                << "the word is not replaced";
        }
    }
}

// Without its tree nothing shows what has Kate's focus, and its editor keeps a selection
// the user dropped with a click as its PRIMARY selection: that is no command's target. The
// session is a dictation, nothing is erased, and the key the bubble names pastes it at the
// cursor.
TEST(Kate, WithoutATreeASelectionTheUserDroppedIsNoCommandsTarget)
{
    REQUIRE_TERMINAL();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("kate")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    RealDesktop desktop;
    Kate kate(QStringLiteral("selectme and not this"), Kate::withoutATree);
    ASSERT_TRUE(kate.activate());
    ASSERT_TRUE(kate.openTheTerminalPanel()) << "its shell holds the pseudo-terminal";
    ASSERT_TRUE(xdotool({"key", "F4"})) << "the panel closes; the editor has the focus";
    ASSERT_NE(frontmostBundleId(desktop.tree), QStringLiteral("kate")) << "it has no tree";
    ASSERT_TRUE(kate.clickInTheEditor());
    // Selected with the keyboard, which makes it Kate's PRIMARY selection, and dropped.
    ASSERT_TRUE(xdotool({"key", "ctrl+Home", "ctrl+shift+Right"}));
    ASSERT_TRUE(kate.clickInTheEditor(250));
    ASSERT_TRUE(xdotool({"key", "ctrl+Home", "End"}));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_FALSE(desktop.paste(QStringLiteral(" twice")));
    EXPECT_EQ(kate.firstLineOnceSaved(QStringLiteral("selectme and not this")), QStringLiteral("selectme and not this"))
        << "nothing typed, nothing erased";
    EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::selectionPaste) << "the key the bubble names";
    ASSERT_TRUE(xdotool({"key", "shift+Insert"}));
    EXPECT_EQ(kate.firstLineOnceSaved(QStringLiteral("selectme and not this twice")),
              QStringLiteral("selectme and not this twice"));
}

// A VTE terminal on no list, known by its accessibility role alone, gets no paste key: the
// role says nothing of the keys its program binds. Nothing is typed, and the key the bubble
// names (Shift+Insert, which VTE binds to pasting PRIMARY) pastes the dictation there.
TEST(VteTerminal, OnNoListItGetsNoKeyAndTheKeyNamedPastesTheDictation)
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
    const QString typed = shell.path(QStringLiteral("typed"));
    ASSERT_TRUE(xdotool({"type", "stty -icanon; exec cat -v > \"$HOME/typed\"\n"}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed); }));
    ASSERT_TRUE(xdotool({"type", "partial "}));
    expectTheKeyNamedToPasteTheDictation(desktop, typed);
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
    ASSERT_TRUE(terminal.doubleClickFirstWord());

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("selectme"));
}
