// Every way a user pastes, in a Qt and a GTK program on the test display: the toolbar's
// Paste button, the Edit menu by keyboard or by a tap of the touchpad, the text's context
// menu opened by a right click, by the Menu key or by Shift+F10, a middle click (which pastes the PRIMARY selection). After a dictation the
// program read, each gives the user's own clipboard (or selection); after a paste nobody
// read, the first gives the words, once, and the next Ctrl+V and middle click the user's;
// also where the window reads the clipboard as it gets the focus.
#include "GtkTarget.h"
#include "ProgramWindows.h"
#include "TargetProgram.h"
#include "WaysOfPasting.h"

#include "support/Printers.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

enum class Toolkit { qt, gtk };

struct PasteCase {
    std::string name;
    Toolkit toolkit;
    Way way;
    After after;
};

void PrintTo(const PasteCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString userClipboard = QStringLiteral("USERCLIP");
const QString userSelection = QStringLiteral("USERSEL");

// The test program with a menu bar and a toolbar, which tells where the user finds them.
class EditorWithBars {
public:
    explicit EditorWithBars(Toolkit toolkit, const QStringList &options = {})
        : m_program(toolkit == Toolkit::qt ? std::make_unique<TargetProgram>(QStringList{"--edit-bar"} + options)
                                           : std::make_unique<GtkTarget>(QStringList{"--edit-bar"} + options))
        , m_bundleId(toolkit == Toolkit::qt ? QStringLiteral("velmo_test_target") : GtkTarget::bundleId())
    {
    }

    bool waitUntilFrontmost(AtspiAccessibilityTree &tree) { return m_program->waitUntilFrontmost(tree, m_bundleId); }
    std::optional<QString> body() const { return m_program->text(QStringLiteral("body")); }
    bool bodyBecomes(const QString &text) const
    {
        return waitUntil([&] { return body() == text; });
    }
    QString window() const { return windowOf(m_program->pid()); }
    QString log() const { return m_program->lines().join('\n'); }

    // The place the program told last, "<x> <y>" on the screen; with `after`, one told after
    // that many lines (a menu tells its item's place each time it opens).
    QStringList placeOf(const QString &place, qsizetype after = 0) const
    {
        QStringList found;
        waitUntil([&] {
            const QStringList &lines = m_program->lines();
            for (qsizetype i = lines.size() - 1; i >= after; --i) {
                if (lines[i].startsWith(QStringLiteral("at ") + place + QLatin1Char(' '))) {
                    found = lines[i].split(QLatin1Char(' ')).mid(2);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    qsizetype linesSoFar() const { return m_program->lines().size(); }
    // Under --reads-on-focus: whether the window read the clipboard as it got the focus, after
    // that many lines.
    bool readAsTheFocusCame(qsizetype after) const
    {
        return waitUntil([&] {
            const QStringList &lines = m_program->lines();
            return std::any_of(lines.begin() + after, lines.end(),
                               [](const QString &line) { return line.startsWith(QLatin1String("focus-read ")); });
        });
    }

    // The user's click (a press, a tenth of a second, a release) at `place`, with `button`.
    bool clickAt(const QStringList &place, const char *button = "1") const
    {
        return place.size() == 2
               && xdotool({"mousemove", place[0], place[1], "mousedown", button, "sleep", "0.1", "mouseup", button});
    }

    // Pastes as the user does it `way`.
    bool pasteBy(Way way)
    {
        switch (way) {
        case Way::toolbarButton:
            return clickAt(placeOf(QStringLiteral("paste-button")));
        case Way::menuByKeyboard:
            return xdotool({"key", "alt+e", "Down", "Return"});
        case Way::tapInAMenu: {
            const qsizetype before = linesSoFar();
            if (!clickAt(placeOf(QStringLiteral("edit-menu"))))
                return false;
            // A touchpad's tap: the press and the release at once.
            const QStringList item = placeOf(QStringLiteral("paste-item"), before);
            return item.size() == 2 && xdotool({"mousemove", item[0], item[1], "mousedown", "1", "mouseup", "1"});
        }
        case Way::contextMenu: {
            const qsizetype before = linesSoFar();
            return clickAt(placeOf(QStringLiteral("body-end")), "3")
                   && clickAt(placeOf(QStringLiteral("context-paste"), before));
        }
        case Way::menuKey:
        case Way::shiftF10: {
            // The context menu by keyboard; once it shows, its Paste by its accelerator.
            const qsizetype before = linesSoFar();
            return xdotool({"key", way == Way::menuKey ? "Menu" : "shift+F10"})
                   && !placeOf(QStringLiteral("context-paste"), before).isEmpty() && xdotool({"key", "p"});
        }
        case Way::middleClick:
            return clickAt(placeOf(QStringLiteral("body-end")), "2");
        }
        return false;
    }

private:
    std::unique_ptr<TargetProgram> m_program;
    QString m_bundleId;
};

class WaysOfPasting : public ::testing::TestWithParam<PasteCase> {};

} // namespace

TEST_P(WaysOfPasting, GiveTheWordsOnceAndThenTheUsersClipboard)
{
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    const PasteCase c = GetParam();
    if (c.toolkit == Toolkit::gtk)
        VELMO_REQUIRE_NONE_MISSING(missingGtk());
    if (c.after == After::anUnreadPaste)
        VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("xev")));
    ScriptedClipboardOwner copied({{"UTF8_STRING", userClipboard.toUtf8()}}, ScriptedClipboardOwner::Answers::everything);
    ScriptedClipboardOwner selected({{"UTF8_STRING", userSelection.toUtf8()}},
                                    ScriptedClipboardOwner::Answers::everything, {}, QByteArrayLiteral("PRIMARY"));
    ASSERT_TRUE(waitUntil([&] { return copied.ownsTheClipboard() && selected.ownsTheClipboard(); }));
    RealDesktop desktop;
    EditorWithBars editor(c.toolkit);
    ASSERT_TRUE(editor.waitUntilFrontmost(desktop.tree)) << editor.log().toStdString();
    ASSERT_TRUE(xdotool({"key", "ctrl+End"}));
    QString expected = QStringLiteral("The quick brown fox");
    const QString words = QStringLiteral(" Hello.");
    int toldLate = 0;

    if (c.after == After::aRead) {
        EXPECT_TRUE(desktop.paste(words));
        expected += words;
        ASSERT_TRUE(editor.bodyBecomes(expected)) << editor.log().toStdString();
        expected += c.way == Way::middleClick ? userSelection : userClipboard;
    } else {
        WindowTakingNoText noText;
        ASSERT_TRUE(noText.focus());
        EXPECT_FALSE(desktop.paste(words));
        desktop.service.onLateRead([&] { ++toldLate; });
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", editor.window()}));
        expected += words;
    }
    ASSERT_TRUE(editor.pasteBy(c.way));
    EXPECT_TRUE(editor.bodyBecomes(expected)) << editor.log().toStdString();
    if (c.after == After::anUnreadPaste)
        EXPECT_TRUE(waitUntil([&] { return toldLate == 1; })) << "the message goes, and the words count";

    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    expected += userClipboard;
    EXPECT_TRUE(editor.bodyBecomes(expected)) << editor.log().toStdString();
    ASSERT_TRUE(editor.pasteBy(Way::middleClick));
    expected += userSelection;
    EXPECT_TRUE(editor.bodyBecomes(expected)) << editor.log().toStdString();
    EXPECT_LE(toldLate, 1);
}

namespace {

std::vector<PasteCase> pasteCases()
{
    struct Named {
        const char *name;
        Way way;
    };
    const Named ways[] = {{"ToolbarButton", Way::toolbarButton},
                          {"MenuByKeyboard", Way::menuByKeyboard},
                          {"TapInAMenu", Way::tapInAMenu},
                          {"ContextMenu", Way::contextMenu},
                          {"ContextMenuByMenuKey", Way::menuKey},
                          {"ContextMenuByShiftF10", Way::shiftF10},
                          {"MiddleClick", Way::middleClick}};
    std::vector<PasteCase> cases;
    for (const Toolkit toolkit : {Toolkit::qt, Toolkit::gtk}) {
        for (const After after : {After::aRead, After::anUnreadPaste}) {
            for (const Named &way : ways)
                cases.push_back({std::string(toolkit == Toolkit::qt ? "Qt" : "Gtk") + way.name
                                     + (after == After::aRead ? "AfterARead" : "AfterAnUnreadPaste"),
                                 toolkit, way.way, after});
        }
    }
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Programs, WaysOfPasting, ::testing::ValuesIn(pasteCases()),
                         [](const auto &info) { return info.param.name; });

namespace {

// How the keyboard focus comes to the window: a click in it, which the window manager
// answers with the focus between its press and its release; or the window manager alone.
enum class FocusBy { click, windowManager };

struct FocusCase {
    std::string name;
    Toolkit toolkit;
    FocusBy by;
};

void PrintTo(const FocusCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadAsTheFocusComes : public ::testing::TestWithParam<FocusCase> {};

} // namespace

// After a paste nobody read, a window that reads the clipboard as it gets the focus (as many
// do, to show whether Paste can be chosen) takes nothing by that read: the user's Ctrl+V
// there gives the words, once, and counts them; the next Ctrl+V the user's clipboard.
TEST_P(ReadAsTheFocusComes, TakesNothingAndTheUsersPasteGetsTheWords)
{
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("xev")));
    const FocusCase c = GetParam();
    if (c.toolkit == Toolkit::gtk)
        VELMO_REQUIRE_NONE_MISSING(missingGtk());
    ScriptedClipboardOwner copied({{"UTF8_STRING", userClipboard.toUtf8()}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return copied.ownsTheClipboard(); }));
    RealDesktop desktop;
    EditorWithBars editor(c.toolkit, {"--reads-on-focus"});
    ASSERT_TRUE(editor.waitUntilFrontmost(desktop.tree)) << editor.log().toStdString();
    ASSERT_TRUE(xdotool({"key", "ctrl+End"}));
    const QStringList bodyEnd = editor.placeOf(QStringLiteral("body-end"));
    ASSERT_EQ(bodyEnd.size(), 2);
    const QString words = QStringLiteral(" Hello.");
    int toldLate = 0;

    WindowTakingNoText noText;
    ASSERT_TRUE(noText.focus());
    EXPECT_FALSE(desktop.paste(words));
    desktop.service.onLateRead([&] { ++toldLate; });
    const qsizetype before = editor.linesSoFar();
    if (c.by == FocusBy::click) {
        // On top, where the click lands (the window that takes no text came later).
        ASSERT_TRUE(xdotool({"windowraise", editor.window()}));
        ASSERT_TRUE(xdotool({"mousemove", bodyEnd[0], bodyEnd[1], "mousedown", "1"}));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", editor.window()}));
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
    } else {
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", editor.window()}));
    }
    ASSERT_TRUE(editor.readAsTheFocusCame(before)) << editor.log().toStdString();
    // Its answer came before the program could tell it.
    EXPECT_EQ(toldLate, 0) << "a read no act of the user's asked for is no paste";

    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    QString expected = QStringLiteral("The quick brown fox") + words;
    EXPECT_TRUE(editor.bodyBecomes(expected)) << editor.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return toldLate == 1; })) << "the message goes, and the words count";
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    expected += userClipboard;
    EXPECT_TRUE(editor.bodyBecomes(expected)) << editor.log().toStdString();
    EXPECT_EQ(toldLate, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadAsTheFocusComes,
                         ::testing::Values(FocusCase{"QtByAClick", Toolkit::qt, FocusBy::click},
                                           FocusCase{"QtByTheWindowManager", Toolkit::qt, FocusBy::windowManager},
                                           FocusCase{"GtkByAClick", Toolkit::gtk, FocusBy::click},
                                           FocusCase{"GtkByTheWindowManager", Toolkit::gtk, FocusBy::windowManager}),
                         [](const auto &info) { return info.param.name; });
