// The ways a user pastes in the editors people use, Geany (GTK) and Kate (Qt, KDE), with
// Paste on their toolbars: the toolbar's Paste button clicked with the mouse, Edit > Paste
// by keyboard, and the text's context menu opened by a right click or by the Menu key.
// After a dictation the editor read, each gives the user's own clipboard; after a paste
// nobody read, the first gives the words, once, and the next Ctrl+V the user's clipboard.
// Each editor starts once and takes the rows in turn, each on a line of its own.
#include "EditorPrograms.h"
#include "TargetProgram.h"
#include "WaysOfPasting.h"

#include "support/AccessibilityProbe.h"
#include "support/Printers.h"
#include "support/x11/ScriptedClipboardOwner.h"
#include "support/x11/X11DesktopPieces.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct PasteRow {
    const char *name;
    Way way;
    After after;
};

// After a read and after an unread paste in turn, so that each follows the other.
const PasteRow pasteRows[] = {
    {"ToolbarButtonAfterARead", Way::toolbarButton, After::aRead},
    {"ToolbarButtonAfterAnUnreadPaste", Way::toolbarButton, After::anUnreadPaste},
    {"MenuByKeyboardAfterARead", Way::menuByKeyboard, After::aRead},
    {"MenuByKeyboardAfterAnUnreadPaste", Way::menuByKeyboard, After::anUnreadPaste},
    {"ContextMenuAfterARead", Way::contextMenu, After::aRead},
    {"ContextMenuAfterAnUnreadPaste", Way::contextMenu, After::anUnreadPaste},
    {"ContextMenuByMenuKeyAfterARead", Way::menuKey, After::aRead},
    {"ContextMenuByMenuKeyAfterAnUnreadPaste", Way::menuKey, After::anUnreadPaste},
};

const QString userClipboard = QStringLiteral("USERCLIP");

// An editor, and where its context menu shows Paste: that many pixels below the menu's top
// (the menu is a popup of its own, which Qt leaves out of the tree).
struct EditorProgram {
    enum Editor { geany, kate };
    Editor editor;
    const char *name;
    int contextMenuPasteBelowTop;
};

void PrintTo(const EditorProgram &editor, std::ostream *out)
{
    *out << editor.name;
}

const EditorProgram editors[] = {{EditorProgram::geany, "Geany", 116}, {EditorProgram::kate, "Kate", 62}};

// The editor in front, on a file whose first line is "Notes:", with Paste on its toolbar;
// where the user finds that button and its text.
class EditorInFront {
public:
    EditorInFront(const EditorProgram &program, AtspiAccessibilityTree &tree)
        : m_program(program)
    {
        const QString firstLine = QStringLiteral("Notes:");
        if (isGeany()) {
            m_geany.emplace(firstLine, Toolbar::withPaste);
            m_ready = m_geany->activate(tree);
        } else {
            m_kate.emplace(firstLine, Kate::withItsTree, Toolbar::withPaste);
            m_ready = m_kate->activate()
                      && waitUntil([&] { return frontmostBundleId(tree) == QLatin1String("kate"); });
        }
        AccessibilityProbe probe(pid());
        m_ready = m_ready && waitUntil([&] { return (m_pasteButton = probe.placeOf(QStringLiteral("Paste"))).has_value(); })
                  && (m_text = probe.placeOfTheFocus()).has_value();
    }

    bool ready() const { return m_ready; }

    // The user comes back to the editor and sees it in front before they go on: its window
    // has the focus and its program shows that window as the active one.
    bool backInFront(AtspiAccessibilityTree &tree)
    {
        const QString program = isGeany() ? QStringLiteral("geany") : QStringLiteral("kate");
        return xdotool({"windowfocus", "--sync", windowOf(pid())})
               && waitUntil([&] { return frontmostBundleId(tree) == program; });
    }

    // Saves the file until its last line is `expected`; the line it has.
    QString lastLineOnceSaved(const QString &expected)
    {
        return isGeany() ? m_geany->lastLineOnceSaved(expected) : m_kate->lastLineOnceSaved(expected);
    }

    // Pastes as the user does it `way`.
    bool pasteBy(Way way)
    {
        switch (way) {
        case Way::toolbarButton:
            return clickAt(m_pasteButton->center());
        case Way::menuByKeyboard:
            return xdotool({"key", "alt+e"}) && chooseTheShownMenusPaste();
        case Way::contextMenu: {
            // Below the text, toward its right: the end of the last line.
            const QPoint belowTheText(m_text->x() + m_text->width() * 3 / 4, m_text->y() + m_text->height() * 3 / 4);
            std::optional<QRect> menu;
            return clickAt(belowTheText, "3") && waitUntil([&] { return (menu = shownMenu()).has_value(); })
                   && clickAt({menu->x() + 40, menu->y() + m_program.contextMenuPasteBelowTop});
        }
        case Way::menuKey:
            return xdotool({"key", "Menu"}) && chooseTheShownMenusPaste();
        default:
            return false;
        }
    }

private:
    bool isGeany() const { return m_program.editor == EditorProgram::geany; }
    qint64 pid() const { return isGeany() ? m_geany->pid() : m_kate->pid(); }

    // The user's click (a press, a tenth of a second, a release) at `place`, with `button`.
    static bool clickAt(QPoint place, const char *button = "1")
    {
        return xdotool({"mousemove", QString::number(place.x()), QString::number(place.y()), "mousedown", button,
                        "sleep", "0.1", "mouseup", button});
    }

    // Once the menu shows, its Paste by its accelerator, a moment later: the time a user
    // takes to see it. (A busy program maps its menu before the menu has the keyboard.)
    static bool chooseTheShownMenusPaste()
    {
        return waitUntil([] { return shownMenu().has_value(); }) && xdotool({"sleep", "0.25", "key", "p"});
    }

    EditorProgram m_program;
    std::optional<Geany> m_geany;
    std::optional<Kate> m_kate;
    bool m_ready = false;
    std::optional<QRect> m_pasteButton;
    std::optional<QRect> m_text;
};

class WaysOfPastingInEditors : public ::testing::TestWithParam<EditorProgram> {};

} // namespace

TEST_P(WaysOfPastingInEditors, GiveTheWordsOnceAndThenTheUsersClipboard)
{
    VELMO_REQUIRE_NONE_MISSING(missingDesktop());
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    const QString program = QString::fromLatin1(GetParam().name).toLower();
    VELMO_REQUIRE_NONE_MISSING(missingProgram(program));
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("xev")));
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    ScriptedClipboardOwner copied({{"UTF8_STRING", userClipboard.toUtf8()}}, ScriptedClipboardOwner::Answers::everything);
    ASSERT_TRUE(waitUntil([&] { return copied.ownsTheClipboard(); }));
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.Test.TreeReads")));
    EditorInFront editor(GetParam(), desktop.tree);
    ASSERT_TRUE(editor.ready());
    int toldLate = 0;

    for (int i = 0; i < int(std::size(pasteRows)); ++i) {
        const PasteRow &row = pasteRows[i];
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(xdotool({"key", "ctrl+End", "Return"})) << "a line of its own";
        const QString words = QStringLiteral("Row%1.").arg(i);
        QString expected = words;
        const int toldBefore = toldLate;

        if (row.after == After::aRead) {
            EXPECT_EQ(desktop.selectedText(), std::nullopt);
            EXPECT_TRUE(desktop.paste(words));
            EXPECT_EQ(editor.lastLineOnceSaved(expected), expected);
            expected += userClipboard;
        } else {
            WindowTakingNoText noText;
            ASSERT_TRUE(noText.focus());
            EXPECT_EQ(desktop.selectedText(), std::nullopt);
            EXPECT_FALSE(desktop.paste(words));
            desktop.service.onLateRead([&] { ++toldLate; });
            ASSERT_TRUE(editor.backInFront(desktop.tree));
        }
        ASSERT_TRUE(editor.pasteBy(row.way));
        EXPECT_EQ(editor.lastLineOnceSaved(expected), expected);
        if (row.after == After::anUnreadPaste)
            EXPECT_TRUE(waitUntil([&] { return toldLate == toldBefore + 1; })) << "the message goes, and the words count";

        ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
        expected += userClipboard;
        EXPECT_EQ(editor.lastLineOnceSaved(expected), expected);
        EXPECT_LE(toldLate, toldBefore + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WaysOfPastingInEditors, ::testing::ValuesIn(editors),
                         [](const auto &info) { return std::string(info.param.name); });
