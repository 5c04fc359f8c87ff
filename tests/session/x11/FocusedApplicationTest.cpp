// The accessibility service against a real application on the test display: AT-SPI for
// the tree, the X11 clipboard, XTest for the keys.
#include "GtkFieldTarget.h"
#include "GtkTarget.h"
#include "TargetProgram.h"

#include "support/Printers.h"
#include "support/x11/ClipboardFixtures.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11TestClient.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

#define REQUIRE_DESKTOP() VELMO_REQUIRE_NONE_MISSING(missingDesktop())

// Waits until `reported` holds. A program tells the bus of its first focus only once it
// knows someone listens, which it may learn after its window came up on a busy machine;
// while it has said nothing, the user clicks another window and back into the program's,
// which makes it tell its focus again.
bool waitUntilReported(qint64 pid, const std::function<bool()> &reported)
{
    QElapsedTimer waited;
    waited.start();
    while (!waitUntil(reported, 3000)) {
        if (waited.elapsed() > kHangGuardMs)
            return false;
        const QString window = windowOf(pid);
        {
            const X11TestClient elsewhere;
            waitUntil([] { return false; }, 100);
        }
        if (!window.isEmpty())
            xdotool({"windowfocus", "--sync", window});
    }
    return true;
}

} // namespace

TEST(FocusedApplication, SelectionInTheBodyIsReadThroughTheTree)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--select"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("quick brown"));
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore) << "no copy probe was needed";
}

// Applications tell the accessibility bus what takes their focus as it happens: that element
// is the focused one without a walk of the window, which in a large window (Geany's has some
// 700 elements) does not reach it within a session start's bound on a busy machine. Here the
// walk may look at the window alone, and the field is found in a Qt and in a GTK program.
TEST(FocusedApplication, TheElementAProgramSaysHasTheFocusIsFoundWithoutAWalk)
{
    REQUIRE_DESKTOP();
    VELMO_REQUIRE_NONE_MISSING(missingGtk());
    AtspiAccessibilityTree::Limits windowAlone;
    windowAlone.focusSearchDepth = 0;
    AtspiAccessibilityTree tree(Executor::main(), windowAlone);
    const auto focusedRole = [&tree]() -> std::optional<QString> {
        const std::optional<FrontmostApplication> front = tree.frontmostApplication();
        if (!front || !front->element)
            return std::nullopt;
        const AccessibilityRead<AccessibilityElementPtr> focused = front->element->element(ElementAttribute::focusedElement);
        return focused.value && *focused.value ? (*focused.value)->text(TextAttribute::role).value : std::nullopt;
    };
    {
        SCOPED_TRACE("Qt");
        TargetProgram target({"--select"});
        ASSERT_TRUE(target.waitUntilFrontmost(tree)) << target.lines().join('\n').toStdString();
        EXPECT_TRUE(waitUntilReported(target.pid(), [&] { return focusedRole() == AccessibilityRole::textArea; }))
            << focusedRole().value_or("none").toStdString();
    }
    {
        SCOPED_TRACE("GTK");
        GtkFieldTarget entry({"--text", "quick brown fox"});
        ASSERT_TRUE(entry.waitUntilFrontmost(tree));
        EXPECT_TRUE(waitUntilReported(entry.pid(), [&] { return focusedRole() == AccessibilityRole::textField; }))
            << focusedRole().value_or("none").toStdString();
    }
}

// A window that tells the accessibility bus it is active after another window took the
// keyboard focus, as one that missed its deactivation does, is never read: only the program
// whose window the X server gives the keys to is. Another accessible program that has the
// focus is read instead; a window of this process (which is never read, nor described)
// leaves the session without any context.
TEST(FocusedApplication, AStaleActiveWindowOfAnotherProgramIsNeverRead)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram stale({"--select", "--claims-active"});
    ASSERT_TRUE(stale.waitUntilFrontmost(desktop.tree)) << stale.lines().join('\n').toStdString();

    {
        TargetProgram focused({"--focus", "subject"});
        ASSERT_TRUE(waitUntil([&] { return focused.lines().contains(QStringLiteral("ready")); }));
        // As a session reads them: the selection, then the context read with it.
        EXPECT_EQ(desktop.selectedText(), std::nullopt) << "not the stale window's selection";
        const FocusedContext context = desktop.service.captureContext();
        EXPECT_EQ(context.value("existingText"), "Lunch on Friday") << "the focused program's subject field";
    }
    {
        X11TestClient unknown;
        EXPECT_EQ(desktop.service.captureContext(), FocusedContext());
    }
}

TEST(FocusedApplication, ContextHasTheLabelledFieldsAndTitleButNeverThePassword)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--focus", "password"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();

    const FocusedContext context = desktop.service.captureContext();
    EXPECT_EQ(context.value("bundleId"), "velmo_test_target");
    EXPECT_EQ(context.value("appName"), "Mail Composer");
    EXPECT_EQ(context.value("windowTitle"), QStringLiteral("New Message \u2014 Mail"));
    EXPECT_EQ(context.value("field:To"), "bob@example.org");
    EXPECT_EQ(context.value("field:Subject"), "Lunch on Friday");
    EXPECT_EQ(context.value("field:Message body"), "The quick brown fox");
    EXPECT_EQ(context.value("role"), AccessibilityRole::secureTextField);
    EXPECT_FALSE(context.contains("existingText"));
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        EXPECT_FALSE(it.value().contains("hunter2")) << it.key().toStdString();

    // Its selected text is neither read nor copied.
    const std::uint64_t clipboardBefore = desktop.clipboard.changeCount();
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_EQ(desktop.clipboard.changeCount(), clipboardBefore);
}

TEST(FocusedApplication, AnEmptySelectionLeavesTheClipboardAlone)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--focus", "subject", "--own-clipboard"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png")) << "the target put an image on the clipboard";

    // A caret without a selection: the tree gives an empty selection, the program holds no
    // PRIMARY selection a copy could be checked against, so none is sent, and the user's
    // clipboard is left alone.
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    EXPECT_EQ(target.clipboard(), before);
}

TEST(FocusedApplication, SelectionOutsideTheTreeIsCopiedAndTheClipboardPutBack)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--focus", "canvas", "--own-clipboard"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png") && before->contains("text/plain"));

    EXPECT_EQ(desktop.selectedText(), QStringLiteral("canvas selection"));
    // See the paste test: the target may answer from what it read last until it hears
    // of the new owner.
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == before; }))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
}

// An editor that copies the current line when nothing is selected (as Kate, VS Code and the
// JetBrains editors do) answers the copy probe with text all the same: that is a selection
// only when the program also holds it as its PRIMARY selection, as it does once the user
// selects; not before, nor once the user dropped the selection. Before it holds one, no copy
// key is sent at all.
TEST(FocusedApplication, AnEditorThatCopiesTheLineHasASelectionOnlyWhenOneIsMade)
{
    REQUIRE_DESKTOP();
    struct Case {
        const char *name;
        // The user's keys in the editor, and what it says once it has taken them.
        QStringList keys;
        QStringList said;
        std::optional<QString> expected;
        bool probed;
    };
    const Case cases[] = {
        {"nothing selected", {}, {}, std::nullopt, false},
        {"the line selected", {"ctrl+a"}, {"selected"}, QStringLiteral("canvas selection"), true},
        {"selected, then dropped", {"ctrl+a", "Escape"}, {"selected", "dropped"}, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RealDesktop desktop;
        TargetProgram target({"--focus", "canvas", "--copies-line"});
        ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
        for (const QString &key : c.keys)
            ASSERT_TRUE(xdotool({"key", key}));
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(c.said.begin(), c.said.end(),
                               [&](const QString &line) { return target.lines().contains(line); });
        }));

        EXPECT_EQ(desktop.selectedText(), c.expected);
        if (c.probed) {
            EXPECT_TRUE(waitUntil([&] { return target.lines().contains(QStringLiteral("copied")); }))
                << "the editor answered the copy probe";
            continue;
        }
        // A key of the user's after the session's start: a copy key would have come before it.
        ASSERT_TRUE(xdotool({"key", "a"}));
        ASSERT_TRUE(waitUntil([&] { return target.lines().contains(QStringLiteral("canvas key A")); }));
        EXPECT_FALSE(target.lines().contains(QStringLiteral("canvas key Ctrl+C")))
            << target.lines().join('\n').toStdString();
    }
}

// GTK without its accessibility bridge: a selection in an entry can only be copied, and GTK
// makes it the PRIMARY selection as it is made, so it is the session's; with the caret
// alone, the copy gives nothing.
TEST(FocusedApplication, AGtkSelectionWithoutItsTreeIsCopiedAndIsTheSelection)
{
    REQUIRE_DESKTOP();
    VELMO_REQUIRE_NONE_MISSING(missingGtk());
    RealDesktop desktop;
    QProcessEnvironment withoutBridge = QProcessEnvironment::systemEnvironment();
    withoutBridge.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    GtkFieldTarget entry({"--text", "quick brown fox"}, withoutBridge);
    ASSERT_TRUE(entry.waitUntilReady());

    ASSERT_TRUE(xdotool({"key", "End"}));
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    ASSERT_TRUE(xdotool({"key", "shift+Home"}));
    EXPECT_EQ(desktop.selectedText(), QStringLiteral("quick brown fox"));
}

// A command cancelled with Esc once the copy probe has put the user's clipboard back, and
// the user's own Ctrl+V at once in a text editor of GTK, which asks for one format after
// another as it pastes, or of Qt, which asks for the list of formats first: the paste gives
// what the user copied, every time. Both run without their accessibility bridge, so their
// selection can only be copied.
TEST(FocusedApplication, TheUsersPasteRightAfterACancelledCommandGivesTheirClipboard)
{
    REQUIRE_DESKTOP();
    VELMO_REQUIRE_NONE_MISSING(missingGtk());
    const auto gtkTextView = [] {
        qputenv("NO_AT_BRIDGE", "1");
        auto target = std::make_unique<GtkTarget>();
        qunsetenv("NO_AT_BRIDGE");
        return std::unique_ptr<TargetProgram>(std::move(target));
    };
    // Qt finds the accessibility bus through the session bus: a program given none has no
    // tree.
    const auto qtTextEdit = [] {
        const QByteArray sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        auto target = std::make_unique<TargetProgram>(QStringList{});
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus);
        return target;
    };
    const struct {
        const char *name;
        std::function<std::unique_ptr<TargetProgram>()> start;
    } editors[] = {{"GTK", gtkTextView}, {"Qt", qtTextEdit}};
    for (const auto &editor : editors) {
        SCOPED_TRACE(editor.name);
        RealDesktop desktop;
        const std::unique_ptr<TargetProgram> target = editor.start();
        ASSERT_TRUE(waitUntil([&] { return target->lines().contains(QStringLiteral("ready")); }));

        QString selected = QStringLiteral("fox");
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE(i);
            const QByteArray copied = "USERCLIP" + QByteArray::number(i);
            ScriptedClipboardOwner user({{"UTF8_STRING", copied}}, ScriptedClipboardOwner::Answers::everything);
            ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
            ASSERT_TRUE(xdotool({"key", "ctrl+End", "shift+ctrl+Left"}));
            EXPECT_EQ(desktop.selectedText(), selected);
            // Esc: the session ends, nothing is pasted. The user pastes at once.
            ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
            const QString expected = QStringLiteral("The quick brown ") + QString::fromLatin1(copied);
            EXPECT_TRUE(waitUntil([&] { return target->text("body") == expected; }, 5000))
                << target->text("body").value_or(QString()).toStdString();
            selected = QString::fromLatin1(copied);
        }
    }
}

TEST(FocusedApplication, InsertPastesAtTheCursorAndPutsTheClipboardBack)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--own-clipboard"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png") && before->contains("text/plain"));

    ASSERT_TRUE(desktop.paste(QStringLiteral(" jumps \u00FCber")));
    EXPECT_TRUE(waitUntil([&] { return target.text("body") == QStringLiteral("The quick brown fox jumps \u00FCber"); }))
        << target.lines().join('\n').toStdString();
    EXPECT_TRUE(desktop.userActsAgain());
    // The target hears of the new clipboard owner on its X connection, maybe after our
    // question on its standard input: until then it answers from what it read last.
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == before; }))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
}

// A window that takes no text (an image viewer, a file manager's icons; xev here) never
// reads the paste: the user is told, goes to another program and presses Ctrl+V there,
// which pastes the words; the paste after that is the user's own clipboard again, which
// every other program read all along.
TEST(FocusedApplication, APasteAWindowDidNotTakeGoesToTheUsersNextPasteElsewhere)
{
    REQUIRE_DESKTOP();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("xev")));
    ScriptedClipboardOwner user({{"UTF8_STRING", "USERCLIP"}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return user.ownsTheClipboard(); }));
    RealDesktop desktop;
    TargetProgram target({});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const QString targetWindow = windowOf(target.pid());
    ASSERT_FALSE(targetWindow.isEmpty());
    QProcess noText;
    noText.setStandardOutputFile(QProcess::nullDevice());
    noText.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("velmo-takes-no-text")});
    QString noTextWindow;
    ASSERT_TRUE(waitUntil([&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("velmo-takes-no-text")});
        search.waitForFinished(10000);
        noTextWindow = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
        return !noTextWindow.isEmpty();
    }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", noTextWindow}));
    // The plain text another program (a clipboard manager) reads.
    const auto othersRead = [] {
        std::optional<ClipboardContents> read;
        if (!runAsAnotherProgram([&] { read = readWholeClipboard(); }) || !read)
            return QString();
        for (const auto &[format, bytes] : read->formats) {
            if (format == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return QString();
    };

    EXPECT_FALSE(desktop.paste(QStringLiteral(" jumps")));
    EXPECT_EQ(othersRead(), QStringLiteral("USERCLIP"));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", targetWindow}));
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    EXPECT_TRUE(waitUntil([&] { return target.text("body") == QStringLiteral("The quick brown fox jumps"); }))
        << target.lines().join('\n').toStdString();
    EXPECT_EQ(othersRead(), QStringLiteral("USERCLIP"));

    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    EXPECT_TRUE(waitUntil([&] { return target.text("body") == QStringLiteral("The quick brown fox jumpsUSERCLIP"); }))
        << target.lines().join('\n').toStdString();
    EXPECT_FALSE(desktop.service.isRestorePending());
    noText.kill();
    noText.waitForFinished(5000);
}

TEST(FocusedApplication, AHungApplicationCostsBoundedTimeNotItsHang)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({"--select"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const int hangSeconds = 20;
    ASSERT_TRUE(target.hang(hangSeconds));

    QElapsedTimer elapsed;
    elapsed.start();
    const FocusedContext context = desktop.service.captureContext();
    const std::optional<QString> selection = desktop.selectedText();
    // Each of the two may spend its budget of calls (1.5 s) and the copy probe its 0.25 s;
    // the rest is slack for a loaded machine. Far below the hang either way.
    EXPECT_LT(elapsed.elapsed(), 8000);
    EXPECT_EQ(selection, std::nullopt);
    // What the X server holds of its window still names it.
    EXPECT_EQ(context.value("appName"), QStringLiteral("Mail Composer"));
    EXPECT_EQ(context.value("windowTitle"), QStringLiteral("New Message \u2014 Mail"));
    EXPECT_FALSE(context.contains("existingText"));
}

TEST(FocusedApplication, ACopyAnsweredAfterTheProbeGaveUpIsPutBack)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    // Busy for 400 ms: longer than the probe waits.
    TargetProgram target({"--focus", "canvas", "--own-clipboard", "--copy-delay", "400"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png") && before->contains("text/plain"));

    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return target.lines().contains(QStringLiteral("copied")); }, 10000));
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == before; }, 10000))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
    EXPECT_FALSE(desktop.service.isWatchingForALateCopy());
}

TEST(FocusedApplication, AnotherProgramsCopyWhileALateCopyIsAwaitedIsPutBackOverIt)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    // Busy for 3 s: the copy probe gives up long before.
    TargetProgram target({"--focus", "canvas", "--own-clipboard", "--copy-delay", "3000"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    QElapsedTimer sinceCopyKeys;
    sinceCopyKeys.start();
    EXPECT_EQ(desktop.selectedText(), std::nullopt);
    ASSERT_TRUE(desktop.service.isWatchingForALateCopy());

    // The user copies text, markup and an image (sent in increments) in another program
    // 0.7 s after the copy keys.
    ASSERT_TRUE(waitUntil([&] { return sinceCopyKeys.elapsed() >= 700; }));
    const QByteArray image = numbered(300 * 1024);
    ScriptedClipboardOwner other(
        {{"UTF8_STRING", "copied elsewhere"}, {"text/html", "<i>elsewhere</i>"}, {"image/png", image}},
        ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(other.ownsTheClipboard());
    std::optional<QMap<QString, QByteArray>> copied;
    ASSERT_TRUE(waitUntil([&] {
        copied = target.clipboard();
        return copied && copied->value("text/plain") == "copied elsewhere";
    }));
    ASSERT_EQ(copied->value("image/png"), image);

    // The target's answer to our copy keys comes over it, and goes.
    ASSERT_TRUE(waitUntil([&] { return target.lines().contains(QStringLiteral("copied")); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !desktop.service.isWatchingForALateCopy(); }, 10000));
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == copied; }, 10000))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
}

TEST(FocusedApplication, WithAnEmptyClipboardALatePasteGetsTheDictationAndTheClipboardEndsEmpty)
{
    REQUIRE_DESKTOP();
    for (const char *pasteDelay : {"1500", "3000"}) {
        SCOPED_TRACE(pasteDelay);
        RealDesktop desktop;
        {
            // Its owner quits: nobody holds the clipboard. (Heard of first, as the app would
            // have long before a dictation: our later writes carry the time Qt last heard of.)
            const std::uint64_t changesBefore = desktop.clipboard.changeCount();
            ScriptedClipboardOwner gone({{"UTF8_STRING", "gone"}}, ScriptedClipboardOwner::Answers::everything);
            ASSERT_TRUE(gone.ownsTheClipboard());
            ASSERT_TRUE(waitUntil([&] { return desktop.clipboard.changeCount() != changesBefore; }));
        }
        TargetProgram target({"--paste-delay", pasteDelay});
        ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
        const QMap<QString, QByteArray> empty;
        ASSERT_EQ(target.clipboard(), empty);

        // Not read within 1 s: the user is told, and the late read still gets the dictation.
        EXPECT_FALSE(desktop.paste(QStringLiteral(" jumps")));
        EXPECT_TRUE(waitUntil([&] { return target.text("body").has_value(); }, 10000));
        EXPECT_EQ(target.text("body"), QStringLiteral("The quick brown fox jumps"));
        EXPECT_TRUE(desktop.userActsAgain());
        std::optional<QMap<QString, QByteArray>> after;
        EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == empty; }, 10000))
            << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
    }
}

TEST(FocusedApplication, ALargeClipboardComesBackWholeAfterAPaste)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    TargetProgram target({});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    // Sent steadily by a program that takes a few seconds over it.
    const LargeClipboard large;
    const std::uint64_t changesBefore = desktop.clipboard.changeCount();
    ScriptedClipboardOwner owner(large.offered, ScriptedClipboardOwner::Answers::everything,
                                 std::chrono::milliseconds(4));
    ASSERT_TRUE(owner.ownsTheClipboard());
    ASSERT_TRUE(waitUntil([&] { return desktop.clipboard.changeCount() != changesBefore; }));

    MainThreadStalls stalls;
    ASSERT_TRUE(desktop.paste(QStringLiteral(" jumps")));
    EXPECT_TRUE(waitUntil([&] { return target.text("body") == QStringLiteral("The quick brown fox jumps"); }))
        << target.lines().join('\n').toStdString();
    EXPECT_TRUE(desktop.userActsAgain());

    // Another program reads it back: every format, byte for byte.
    std::optional<ClipboardContents> restored;
    const bool finished = runAsAnotherProgram([&] { restored = readWholeClipboard(); });
    const qint64 longestStall = stalls.longestMilliseconds();
    std::cout << "a paste over 62 formats and a 32 MiB image: main thread's longest stall " << longestStall << " ms\n";
    ASSERT_TRUE(finished);
    ASSERT_TRUE(restored.has_value());
    for (const auto &[format, bytes] : large.contents.formats) {
        const auto found = std::find_if(restored->formats.begin(), restored->formats.end(),
                                        [&format](const auto &entry) { return entry.first == format; });
        EXPECT_TRUE(found != restored->formats.end() && found->second == bytes) << format.toStdString();
    }
    EXPECT_LT(longestStall, 400);
}

TEST(FocusedApplication, TheClipboardIsReadOnceFromThePressAndAllOfItComesBackAfterThePaste)
{
    REQUIRE_DESKTOP();
    const QByteArray image = numbered(8 * 1024 * 1024);
    const ClipboardContents whole{{{"text/plain", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", image}}};
    struct Case {
        const char *name;
        ScriptedClipboardOwner::Answers answers;
        std::chrono::milliseconds incrementPause;
        // A command whose selection the tree gives; else a caret without a selection,
        // where the copy probe changes nothing.
        bool command;
        // What comes back after the paste: everything that was read.
        ClipboardContents back;
    };
    // About 9 MB/s: each read of it takes about a second.
    const std::chrono::milliseconds slowly(7);
    const Case cases[] = {
        {"a dictation, an owner that sends a large image slowly", ScriptedClipboardOwner::Answers::everything, slowly,
         false, whole},
        {"a command, an owner that sends a large image slowly", ScriptedClipboardOwner::Answers::everything, slowly,
         true, whole},
        {"a dictation, an owner that hangs while it is read", ScriptedClipboardOwner::Answers::hangsAtTheLast, {},
         false, {{{"text/plain", "caption"}, {"text/html", "<b>caption</b>"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RealDesktop desktop;
        TargetProgram target(c.command ? QStringList{"--select"} : QStringList{"--focus", "subject"});
        ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
        const std::uint64_t changesBefore = desktop.clipboard.changeCount();
        ScriptedClipboardOwner owner(
            {{"UTF8_STRING", "caption"}, {"text/html", "<b>caption</b>"}, {"image/png", image}}, c.answers,
            c.incrementPause);
        ASSERT_TRUE(owner.ownsTheClipboard());
        ASSERT_TRUE(waitUntil([&] { return desktop.clipboard.changeCount() != changesBefore; }));

        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(desktop.selectedText(), c.command ? std::optional<QString>("quick brown") : std::nullopt);
        // The user speaks on until the clipboard has been read.
        ASSERT_TRUE(waitUntil([&] { return !desktop.service.isReadingTheUsersClipboard(); }));
        const qint64 read = elapsed.restart();
        const int requestsAtThePress = owner.dataRequests();
        ASSERT_TRUE(desktop.paste(QStringLiteral(" jumps")));
        const qint64 paste = elapsed.elapsed();
        std::cout << c.name << ": clipboard read " << read << " ms from the press, paste sent after " << paste
                  << " ms\n";
        EXPECT_EQ(owner.dataRequests(), requestsAtThePress) << "the paste read the clipboard again";
        EXPECT_LT(paste, read / 2) << "the paste waited on the user's clipboard";

        const QString field = c.command ? QStringLiteral("body") : QStringLiteral("subject");
        EXPECT_TRUE(waitUntil([&] { return target.text(field).value_or(QString()).contains(" jumps"); }))
            << target.lines().join('\n').toStdString();
        EXPECT_TRUE(desktop.userActsAgain());
        std::optional<ClipboardContents> restored;
        ASSERT_TRUE(runAsAnotherProgram([&] { restored = readWholeClipboard(); }));
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(differenceBetween(c.back, *restored), std::nullopt);
    }
}

TEST(FocusedApplication, APasteReadLateGetsTheDictationWhileOthersReadTheUsersClipboard)
{
    REQUIRE_DESKTOP();
    RealDesktop desktop;
    // Another program on the desktop that reads the clipboard (a clipboard manager, say).
    TargetProgram reader({});
    ASSERT_TRUE(waitUntil([&] { return reader.lines().contains(QStringLiteral("ready")); }, 15000));
    // Reads the clipboard 3 s after Ctrl+V: longer than the clipboard used to wait (1 s),
    // and long enough for the other program to read it first on a loaded machine.
    TargetProgram target({"--own-clipboard", "--paste-delay", "3000"});
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
    const auto before = target.clipboard();
    ASSERT_TRUE(before && before->contains("image/png") && before->contains("text/plain"));

    // Not read within 1 s: the user is told, and the late read still gets the dictation.
    EXPECT_FALSE(desktop.paste(QStringLiteral(" jumps")));
    const auto seenMeanwhile = reader.clipboard();
    EXPECT_EQ(target.text("body"), std::nullopt) << "the target had not pasted yet";
    EXPECT_TRUE(desktop.service.isRestorePending());
    EXPECT_EQ(seenMeanwhile, before);

    EXPECT_TRUE(waitUntil([&] { return target.text("body").has_value(); }, 10000));
    EXPECT_EQ(target.text("body"), QStringLiteral("The quick brown fox jumps"));
    EXPECT_TRUE(desktop.userActsAgain());
    std::optional<QMap<QString, QByteArray>> after;
    EXPECT_TRUE(waitUntil([&] { return (after = target.clipboard()) == before; }, 10000))
        << (after ? QStringList(after->keys()).join(' ').toStdString() : "no answer");
}

TEST(FocusedApplication, AHostileApplicationNeverStallsTheMainThread)
{
    REQUIRE_DESKTOP();
    struct Case {
        const char *name;
        QStringList arguments;
        int hangSeconds;
    };
    const Case cases[] = {
        {"a 10 MB selection", {"--huge-body", "10"}, 0},
        {"an application that stopped answering", {"--select"}, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RealDesktop desktop(Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")));
        TargetProgram target(c.arguments);
        ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
        if (c.hangSeconds > 0)
            ASSERT_TRUE(target.hang(c.hangSeconds));

        MainThreadStalls stalls;
        QElapsedTimer elapsed;
        elapsed.start();
        const std::optional<QString> selection = desktop.selectedText();
        const FocusedContext context = desktop.service.captureContext();
        const qint64 took = elapsed.elapsed();
        const qint64 longestStall = stalls.longestMilliseconds();
        std::cout << c.name << ": session start " << took << " ms, main thread's longest stall " << longestStall
                  << " ms\n";

        // The session start waits its budget (1.5 s) and the copy probe (0.25 s) at most; the
        // rest is slack for a loaded machine. The main thread runs on all the while.
        EXPECT_LT(took, 4000);
        EXPECT_LT(longestStall, 400);
        if (c.hangSeconds == 0) {
            // Read up to a bound: more than any command takes, far less than 10 MB.
            ASSERT_TRUE(selection.has_value());
            EXPECT_EQ(selection->size(), 64 * 1024);
            EXPECT_EQ(context.value("bundleId"), "velmo_test_target");
        } else {
            EXPECT_EQ(selection, std::nullopt);
        }
    }
}

TEST(FocusedApplication, AClipboardOwnerThatDoesNotAnswerCostsAPasteItsBoundAndNeverTheMainThread)
{
    REQUIRE_DESKTOP();
    struct Case {
        const char *name;
        // The target holds the clipboard and hangs; or another program holds it, lists its
        // formats and never sends them.
        bool targetHangs;
    };
    const Case cases[] = {
        {"an owner that stopped answering", true},
        {"an owner that lists its formats, then never sends them", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RealDesktop desktop;
        TargetProgram target(c.targetHangs ? QStringList{"--own-clipboard"} : QStringList{});
        ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();
        std::optional<ScriptedClipboardOwner> owner;
        if (c.targetHangs) {
            ASSERT_TRUE(target.hang(20));
        } else {
            const std::uint64_t changesBefore = desktop.clipboard.changeCount();
            owner.emplace(QList<std::pair<QByteArray, QByteArray>>{{"UTF8_STRING", "caption"}, {"image/png", "png"}},
                          ScriptedClipboardOwner::Answers::formatsOnly);
            ASSERT_TRUE(owner->ownsTheClipboard());
            // Took the clipboard before the paste, not during its read (that is read again).
            ASSERT_TRUE(waitUntil([&] { return desktop.clipboard.changeCount() != changesBefore; }));
        }

        MainThreadStalls stalls;
        QElapsedTimer elapsed;
        elapsed.start();
        // A hung target cannot read the paste: it is told as a paste not taken.
        EXPECT_EQ(desktop.paste(QStringLiteral(" jumps")), !c.targetHangs);
        const qint64 took = elapsed.elapsed();
        const qint64 longestStall = stalls.longestMilliseconds();
        std::cout << c.name << ": paste sent after " << took << " ms, main thread's longest stall " << longestStall
                  << " ms\n";
        // Qt alone waits 5 s for each format of such an owner, on the main thread. The read
        // waits 0.2 s for the list of formats and 1 s for data that does not come, on a
        // worker, and a hung target 1 s more for its read; the rest is slack for a loaded
        // machine.
        EXPECT_LT(took, 4000);
        EXPECT_LT(longestStall, 400);
        if (!c.targetHangs) {
            EXPECT_GE(owner->dataRequests(), 1) << "the formats were listed, then asked for";
            EXPECT_TRUE(waitUntil([&] { return target.text("body") == QStringLiteral("The quick brown fox jumps"); }))
                << target.lines().join('\n').toStdString();
        }
    }
}
