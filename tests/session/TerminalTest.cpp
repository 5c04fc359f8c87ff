// Terminals: Ctrl+C interrupts the program running there and Ctrl+V inserts the next key
// literally, so a terminal's selection comes from PRIMARY and text goes in with its own
// paste key.
#include "ModelledDesktop.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Element = InMemoryAccessibilityElement;

constexpr int terminalProgram = 7;

// How the desktop tells that a terminal has the focus.
struct TerminalKind {
    const char *name;
    std::function<void(ModelledDesktop &)> focus;
};

const TerminalKind terminalKinds[] = {
    {"a VTE terminal, by its role",
     [](ModelledDesktop &d) { d.focusOn(Element::create(AccessibilityRole::terminal)); }},
    {"xterm, by its window class",
     [](ModelledDesktop &d) {
         d.focusOn(Element::create(AccessibilityRole::unknown));
         d.windowClass.names = {"xterm", "XTerm"};
     }},
    {"kitty without accessibility",
     [](ModelledDesktop &d) { d.windowClass.names = {"kitty", "kitty"}; }},
};

} // namespace

TEST(Terminal, SelectionIsReadFromPrimaryAndNoKeyIsSent)
{
    for (const TerminalKind &kind : terminalKinds) {
        SCOPED_TRACE(kind.name);
        ModelledDesktop d;
        kind.focus(d);
        d.copyGives(QStringLiteral("must not be asked"));
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("user's clipboard"));
        const std::uint64_t clipboardBefore = d.clipboard.changeCount();
        d.primary.focused = terminalProgram;
        d.primary.selectInOtherApp(QStringLiteral("ls -la /srv\n"), terminalProgram);

        EXPECT_EQ(d.selectedText(), QStringLiteral("ls -la /srv\n"));
        EXPECT_TRUE(d.keys.sent.empty()) << "no Ctrl+C reaches a terminal";
        EXPECT_EQ(d.clipboard.changeCount(), clipboardBefore);
    }
}

TEST(Terminal, PrimaryOfAnotherProgramOrNobodyIsNoSelection)
{
    const std::optional<int> owners[] = {terminalProgram + 1, std::nullopt};
    for (const std::optional<int> &owner : owners) {
        SCOPED_TRACE(owner ? "another program's" : "nobody's");
        ModelledDesktop d;
        d.windowClass.names = {"xterm", "XTerm"};
        d.copyGives(QStringLiteral("must not be asked"));
        d.primary.focused = terminalProgram;
        d.primary.selectInOtherApp(QStringLiteral("selected in a browser"), owner);

        EXPECT_EQ(d.selectedText(), std::nullopt);
        EXPECT_TRUE(d.keys.sent.empty());
        EXPECT_EQ(ModelledDesktop::detectLines().last(),
                  QStringLiteral("[mode-detect] terminal_path frontApp=unknown primary_result=nil"));
    }
}

TEST(Terminal, PasteUsesTheTerminalsOwnKey)
{
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> focus;
        EditShortcut expected;
    };
    const auto byClass = [](QStringList names) { return [names](ModelledDesktop &d) { d.windowClass.names = names; }; };
    const Case cases[] = {
        {"xterm", byClass({"xterm", "XTerm"}), EditShortcut::selectionPaste},
        {"urxvt", byClass({"urxvt", "URxvt"}), EditShortcut::selectionPaste},
        {"alacritty", byClass({"Alacritty", "Alacritty"}), EditShortcut::terminalPaste},
        {"Konsole without its bridge", byClass({"konsole", "konsole"}), EditShortcut::terminalPaste},
        {"GNOME Terminal without its bridge", byClass({"gnome-terminal-server", "Gnome-terminal"}), EditShortcut::terminalPaste},
        {"a VTE terminal, by its role", terminalKinds[0].focus, EditShortcut::terminalPaste},
        {"an editor", byClass({"mousepad", "Mousepad"}), EditShortcut::paste},
        {"no window class at all", [](ModelledDesktop &) {}, EditShortcut::paste},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        c.focus(d);
        d.selectedText(); // the session's start, which reads the role
        d.keys.sent.clear();

        ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
        EXPECT_EQ(d.keys.sent, std::vector{c.expected});
        EXPECT_EQ(d.clipboard.text(), QStringLiteral("Hello world."));
    }
}

TEST(Terminal, AnXtermPastesFromPrimaryWhichComesBackAfterwards)
{
    ModelledDesktop d;
    d.windowClass.names = {"xterm", "XTerm"};
    d.primary.selectInOtherApp(QStringLiteral("user's selection"), terminalProgram);
    QStringList pasted;
    d.keys.onSend = [&](EditShortcut shortcut) {
        if (shortcut == EditShortcut::selectionPaste)
            pasted.append(d.primary.pasteIntoOtherApp().value_or(QString()));
    };

    ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
    EXPECT_EQ(pasted, QStringList{"Hello world."});
    EXPECT_EQ(d.primary.text(), QStringLiteral("Hello world.")) << "kept while the terminal may read again";
    d.clock.advance(AccessibilityService::pasteSettle);
    EXPECT_EQ(d.primary.text(), QStringLiteral("user's selection"));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.clock.pendingTimers(), 0);
}

TEST(Terminal, PrimaryComesBackAfterTheBoundButNeverOverANewerSelection)
{
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> meanwhile;
        std::optional<QString> finally;
    };
    const Case cases[] = {
        {"the terminal never reads it", [](ModelledDesktop &) {}, QStringLiteral("before")},
        {"the user selects something else",
         [](ModelledDesktop &d) { d.primary.selectInOtherApp(QStringLiteral("newer"), terminalProgram); },
         QStringLiteral("newer")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.windowClass.names = {"xterm", "XTerm"};
        d.primary.selectInOtherApp(QStringLiteral("before"), terminalProgram);
        ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
        c.meanwhile(d);
        d.clock.advance(AccessibilityService::pasteBound);
        EXPECT_EQ(d.primary.text(), c.finally);
    }
}

TEST(Terminal, AVteTerminalLeftBeforeThePasteGetsTheUsualKeyInTheNextProgram)
{
    ModelledDesktop d;
    d.clipboard.focused = terminalProgram;
    d.focusOn(Element::create(AccessibilityRole::terminal));
    d.selectedText();
    d.keys.sent.clear();

    d.clipboard.focused = terminalProgram + 1;
    ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
    EXPECT_EQ(d.keys.sent, std::vector{EditShortcut::paste});
}

TEST(Terminal, ServiceGoingAwayPutsThePrimarySelectionBack)
{
    ModelledDesktop d;
    d.windowClass.names = {"xterm", "XTerm"};
    d.primary.selectInOtherApp(QStringLiteral("before"), terminalProgram);
    {
        AccessibilityService service(
            {d.tree, d.clipboard, d.keys, d.settingsPane, d.clock, {}, AccessibilityService::copyWait, &d.windowClass, &d.primary});
        auto paste = start([&service](CancellationToken token) { return service.insertText("Hello world.", token); });
        ASSERT_TRUE(finish(paste).get());
        EXPECT_EQ(d.primary.text(), QStringLiteral("Hello world."));
    }
    EXPECT_EQ(d.primary.text(), QStringLiteral("before"));
}
