// The accessibility service against programs whose Ctrl+C and Ctrl+V are not copy and
// paste, on the test display under a window manager: Emacs (Ctrl+C is a prefix key, Ctrl+V
// scrolls), gVim (Ctrl+V inserts the next key literally in insert mode), and terminals that
// bind only some of the usual paste keys (cool-retro-term passes Shift+Insert on as an
// escape sequence; terminology, holding PRIMARY, pastes its own selection with it). A
// dictation arrives whole with nothing else typed, a command reads the selection made
// there and its result takes the selection's place, and the user's clipboard and PRIMARY
// come back. Emacs and gVim give PRIMARY a region the user dropped as if it were still
// selected: a session there is a dictation whatever the region, and nothing is erased.
#include "ProgramWindows.h"
#include "TargetProgram.h"

#include "support/Printers.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/X11DesktopPieces.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString firstLine = QStringLiteral("selectme and not this");

// How a program is driven: an editor's file starts with `firstLine`; a terminal shows
// "selectme" above `cat -v`, which writes each line typed there to the file.
struct OwnKeysProgram {
    const char *name;
    QString executable;
    bool terminal;
    // Keys that leave it taking text at the start of the first line, with the first word
    // selected (none: a double-click selects it, as in a terminal).
    QStringList selectFirstWord;
    // Keys that make it write what it holds to the file.
    QStringList writeOut;
};

// Mark at the word's end, point at its start: typed text goes before it.
const OwnKeysProgram emacs{
    "Emacs", QStringLiteral("emacs"), false, {"alt+less", "alt+f", "ctrl+space", "alt+less"}, {"ctrl+x", "ctrl+s"}};
// A visual selection is PRIMARY; then insert mode at the line's start.
const OwnKeysProgram gvim{
    "gVim", QStringLiteral("gvim"), false, {"v", "e", "Escape", "0", "i"}, {"Escape", "colon", "w", "Return"}};
const OwnKeysProgram coolRetroTerm{"cool-retro-term", QStringLiteral("cool-retro-term"), true, {}, {"Return"}};
const OwnKeysProgram terminology{"terminology", QStringLiteral("terminology"), true, {}, {"Return"}};

void PrintTo(const OwnKeysProgram &program, std::ostream *out)
{
    *out << program.name;
}

std::string nameOf(const ::testing::TestParamInfo<OwnKeysProgram> &info)
{
    return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
}

// One of those programs running on the display, its window active.
class RunningProgram {
public:
    explicit RunningProgram(const OwnKeysProgram &program)
        : m_program(program)
    {
        QProcessEnvironment environment = shell.environment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // cool-retro-term draws with OpenGL, which Xvfb has only in software.
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setProgram(program.executable);
        if (program.terminal) {
            // One word: a double-click selects it whether the terminal selects words or lines.
            const QString script = shell.writeScript(QStringLiteral(R"(clear
echo selectme
echo ready >> "$LOG"
exec cat -v > "%1"
)")
                                                         .arg(output()));
            const QString command = QStringLiteral("bash --norc --noprofile ") + script;
            // terminology takes the command as one string, cool-retro-term as the rest of its
            // line; terminology's first start asks for a scale instead.
            m_process.setArguments(program.executable == QLatin1String("terminology")
                                       ? QStringList{QStringLiteral("--no-wizard=1"), QStringLiteral("-e"), command}
                                       : QStringList{QStringLiteral("-e")} + command.split(QLatin1Char(' ')));
        } else {
            QFile file(output());
            file.open(QIODevice::WriteOnly);
            file.write((firstLine + QLatin1Char('\n')).toUtf8());
            file.close();
            m_process.setArguments(program.executable == QLatin1String("emacs")
                                       ? QStringList{QStringLiteral("-Q"), output()}
                                       : QStringList{QStringLiteral("-f"), output()});
        }
        m_process.start();
    }
    ~RunningProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits for its window and makes it the active one; a terminal also gets a click, as a
    // user clicks into one (terminology then takes PRIMARY back from any other owner).
    bool activate()
    {
        if (m_program.terminal && !shell.waitForLog(QStringLiteral("ready")))
            return false;
        if (!waitUntil([&] { return !(m_window = windowOf(m_process.processId())).isEmpty(); }))
            return false;
        if (!waitUntil([&] { return xdotool({"windowactivate", "--sync", m_window}); }))
            return false;
        return !m_program.terminal || xdotool({"mousemove", "--window", m_window, "200", "150", "click", "1"});
    }

    // Selects the first word and waits until the program holds PRIMARY.
    bool selectFirstWord()
    {
        const xcb_window_t ownerBefore = primarySelectionOwner();
        const bool selected = m_program.selectFirstWord.isEmpty()
            ? doubleClickFirstWordIn(m_window)
            : xdotool(QStringList{"key"} + m_program.selectFirstWord);
        return selected
            && waitUntil([&] { return primarySelectionOwner() != ownerBefore && primarySelectionOwner() != XCB_NONE; });
    }

    // Clicks in its window at (x, y).
    bool click(int x, int y)
    {
        return xdotool({"mousemove", "--window", m_window, QString::number(x), QString::number(y), "click", "1"});
    }

    // Has the program write out what it holds, and waits until what it wrote is `done`;
    // what it wrote.
    QString textOnceWritten(const std::function<bool(const QString &)> &done)
    {
        EXPECT_TRUE(xdotool(QStringList{"key"} + m_program.writeOut));
        QString text;
        // Bounded well within the test's guard: a program that took other text never writes this.
        waitUntil(
            [&] {
                QFile file(output());
                text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
                return done(text);
            },
            20000);
        return text;
    }
    // The same, until its first line is `expected`; the line it wrote.
    QString firstLineOnceWritten(const QString &expected)
    {
        const auto firstLineOf = [](const QString &text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); };
        return firstLineOf(textOnceWritten([&](const QString &text) { return firstLineOf(text) == expected; }));
    }

    ShellRecord shell;

private:
    QString output() const { return shell.path(QStringLiteral("text")); }

    const OwnKeysProgram &m_program;
    QProcess m_process;
    QString m_window;
};

class OwnKeysProgramTest : public ::testing::TestWithParam<OwnKeysProgram> {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(missingDesktop());
        VELMO_REQUIRE_NONE_MISSING(missingProgram(GetParam().executable));
        VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
        desktop.clipboard.setText(QStringLiteral("USERCLIP"));
        program.emplace(GetParam());
        ASSERT_TRUE(program->activate());
    }

    // Whether the service has put PRIMARY back, which it does within a second of the
    // program's read (or of its not reading). The clipboard is everyone else's meanwhile.
    bool primaryPutBack()
    {
        return waitUntil([&] { return !desktop.service.isSelectionRestorePending(); }, 10000);
    }
    // What the clipboard and PRIMARY hold now.
    std::optional<QString> clipboardText()
    {
        auto read = start([this](CancellationToken) { return desktop.clipboard.readText(); });
        return finish(read).take();
    }
    // PRIMARY is read as a middle click in another program reads it: for as long as its
    // owner takes to answer. A terminal that draws in software answers late on a busy
    // machine, later than the service waits before it goes on without a selection.
    std::optional<QString> primaryText()
    {
        std::optional<ClipboardContents> read;
        runAsAnotherProgram([&] {
            read = X11SelectionReader(QByteArrayLiteral("PRIMARY"))
                       .read(X11SelectionReader::Formats::text,
                             {std::chrono::milliseconds(kHangGuardMs), std::chrono::milliseconds(kHangGuardMs),
                              qsizetype(1) << 20});
        });
        if (!read)
            return std::nullopt;
        for (const auto &[format, bytes] : read->formats) {
            if (format == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return std::nullopt;
    }

    std::optional<TestWindowManager> windowManager;
    RealDesktop desktop;
    std::optional<RunningProgram> program;
};

// The programs whose selection, made where text goes in, is read: the terminals.
class OwnKeysCommandTest : public OwnKeysProgramTest {};
class EmacsRegionTest : public OwnKeysProgramTest {};
class GvimModeTest : public OwnKeysProgramTest {};

} // namespace

// The program held PRIMARY before the user typed on: the session is a dictation, which
// arrives at the cursor with nothing else typed, and what the clipboard and PRIMARY held
// comes back.
TEST_P(OwnKeysProgramTest, ADictationArrivesWholeAndTheSelectionsComeBack)
{
    ASSERT_TRUE(program->selectFirstWord());
    const std::optional<QString> selected = primaryText();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "partial "}));
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();

    EXPECT_EQ(desktop.selectedText(), std::nullopt) << "typed past";
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore) << "no copy probe";
    ASSERT_TRUE(desktop.paste(QStringLiteral("Hello world.")));

    const QString expected = QStringLiteral("partial Hello world.") + (GetParam().terminal ? QString() : firstLine);
    EXPECT_EQ(program->firstLineOnceWritten(expected), expected);
    EXPECT_TRUE(primaryPutBack());
    EXPECT_EQ(clipboardText(), QStringLiteral("USERCLIP"));
    EXPECT_EQ(primaryText(), selected);
}

// A word selected there is the session's selection, read without a copy probe; the
// command's result takes its place in an editor, and is typed at a terminal's cursor. (A
// terminal may take the line's end into a double-clicked word.)
TEST_P(OwnKeysCommandTest, ACommandReadsTheSelectionAndItsResultTakesItsPlace)
{
    ASSERT_TRUE(program->selectFirstWord());
    const std::optional<QString> selected = primaryText();
    ASSERT_TRUE(selected && selected->trimmed() == QLatin1String("selectme")) << selected.value_or("none").toStdString();
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();

    EXPECT_EQ(desktop.selectedText(), selected);
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore) << "no copy probe";
    ASSERT_TRUE(desktop.paste(QStringLiteral("Replaced")));

    const QString expected = GetParam().terminal ? QStringLiteral("Replaced") : QStringLiteral("Replaced and not this");
    EXPECT_EQ(program->firstLineOnceWritten(expected), expected);
    EXPECT_TRUE(primaryPutBack());
    EXPECT_EQ(clipboardText(), QStringLiteral("USERCLIP"));
    if (GetParam().terminal)
        EXPECT_EQ(primaryText(), selected);
}

// A region made in Emacs, dropped with C-g or a click elsewhere or still active, is no
// selection: the dictation is yanked at point, whole, and nothing is erased.
TEST_P(EmacsRegionTest, ARegionIsNoSelectionAndTheDictationGoesInAtPoint)
{
    const QString original = firstLine + QLatin1Char('\n');
    struct Case {
        const char *name;
        std::function<bool(RunningProgram &)> afterSelecting;
        // The file once written; none: point is where the click put it.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"the region still active", [](RunningProgram &) { return true; },
         QStringLiteral("Hello ") + original},
        {"dropped with C-g", [](RunningProgram &) { return xdotool({"key", "ctrl+g"}); },
         QStringLiteral("Hello ") + original},
        // Below the text: point goes to the buffer's end, after the final newline.
        {"dropped with a click elsewhere", [](RunningProgram &p) { return p.click(300, 350); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!program) {
            program.emplace(GetParam());
            ASSERT_TRUE(program->activate());
        }
        ASSERT_TRUE(program->selectFirstWord());
        ASSERT_TRUE(c.afterSelecting(*program));

        EXPECT_EQ(desktop.selectedText(), std::nullopt);
        ASSERT_TRUE(desktop.paste(QStringLiteral("Hello ")));
        const QString written = program->textOnceWritten([&](const QString &text) { return text != original; });
        if (c.expected)
            EXPECT_EQ(written, *c.expected);
        EXPECT_EQ(QString(written).remove(written.indexOf(QStringLiteral("Hello ")), 6), original)
            << "nothing erased: " << written.toStdString();
        EXPECT_EQ(written.count(QStringLiteral("Hello")), 1) << written.toStdString();
        program.reset();
    }
}

// gVim has no key that pastes at the cursor in every mode, and its visual selection, kept
// in PRIMARY once dropped, is no selection: in visual, normal and insert mode no key is sent
// (the paste reports it unread), and the words wait in PRIMARY and on the clipboard offered
// to gVim alone, where the user's own paste there puts them at the cursor, once, with
// nothing else typed.
TEST_P(GvimModeTest, NoKeyIsSentAndTheWordsWaitForTheUsersPaste)
{
    struct Case {
        const char *name;
        QStringList keys;
        // The user's own paste, from PRIMARY.
        QStringList usersPaste;
        QString expected;
    };
    const Case cases[] = {
        {"visual mode", {"v", "e"}, {"Escape", "quotedbl", "asterisk", "P"},
         QStringLiteral("selectmHello e and not this")},
        {"normal mode, the selection dropped", {"v", "e", "Escape"}, {"quotedbl", "asterisk", "P"},
         QStringLiteral("selectmHello e and not this")},
        {"insert mode", {"v", "e", "Escape", "0", "i"}, {"shift+Insert"},
         QStringLiteral("Hello selectme and not this")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!program) {
            program.emplace(GetParam());
            ASSERT_TRUE(program->activate());
        }
        const xcb_window_t ownerBefore = primarySelectionOwner();
        ASSERT_TRUE(xdotool(QStringList{"key"} + c.keys));
        ASSERT_TRUE(waitUntil([&] { return primarySelectionOwner() != ownerBefore; })) << "gVim took PRIMARY";

        EXPECT_EQ(desktop.selectedText(), std::nullopt);
        EXPECT_FALSE(desktop.paste(QStringLiteral("Hello "))) << "no key, so nothing read";
        EXPECT_EQ(desktop.service.lastPasteKey(), EditShortcut::selectionPaste);
        EXPECT_EQ(primaryText(), QStringLiteral("Hello "));
        // The clipboard holds them for gVim alone: every other program, this one too,
        // still reads the user's.
        EXPECT_EQ(clipboardText(), QStringLiteral("USERCLIP"));

        ASSERT_TRUE(xdotool(QStringList{"key"} + c.usersPaste));
        EXPECT_EQ(program->firstLineOnceWritten(c.expected), c.expected);
        program.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, OwnKeysProgramTest, ::testing::Values(emacs, coolRetroTerm, terminology), nameOf);
INSTANTIATE_TEST_SUITE_P(Programs, OwnKeysCommandTest, ::testing::Values(coolRetroTerm, terminology), nameOf);
INSTANTIATE_TEST_SUITE_P(Programs, EmacsRegionTest, ::testing::Values(emacs), nameOf);
INSTANTIATE_TEST_SUITE_P(Programs, GvimModeTest, ::testing::Values(gvim), nameOf);
