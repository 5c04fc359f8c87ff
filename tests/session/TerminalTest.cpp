// Terminals, and editors whose Ctrl+C and Ctrl+V are not copy and paste: Ctrl+C interrupts
// the program running in a terminal (in Emacs it starts a command) and Ctrl+V inserts the
// next key literally (in Emacs it scrolls), so a terminal's selection comes from PRIMARY and
// text goes in with their own paste key (Emacs and gVim: see OwnKeysEditorTest).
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
    {"an editor's terminal tab, by its role",
     [](ModelledDesktop &d) {
         d.focusOn(Element::create(AccessibilityRole::terminal));
         d.windowClass.names = {"geany", "Geany"};
         d.windowClass.runsATerminal = true;
     }},
};

// A program on no list that holds a pseudo-terminal, where nothing shows what has its focus.
void unseenFocusInAPseudoTerminalProgram(ModelledDesktop &d)
{
    d.focusOn(Element::create(AccessibilityRole::unknown));
    d.windowClass.names = {"someterm", "Someterm"};
    d.windowClass.runsATerminal = true;
}

// The focused program pastes on its paste key, from PRIMARY or the clipboard; what it
// pasted is kept in `pasted`.
void pasteOnTerminalKeys(ModelledDesktop &d, QStringList &pasted)
{
    d.keys.onSend = [&d, &pasted](EditShortcut shortcut) {
        if (shortcut == EditShortcut::selectionPaste)
            pasted.append(d.primary.pasteIntoOtherApp().value_or(QString()));
        if (shortcut == EditShortcut::terminalPaste || shortcut == EditShortcut::paste)
            pasted.append(d.clipboard.pasteIntoOtherApp().value_or(QString()));
    };
}

// xterm has the focus and pastes PRIMARY on Shift+Insert; the user selected "before".
struct XtermDesktop {
    XtermDesktop()
    {
        d.windowClass.names = {"xterm", "XTerm"};
        d.primary.selectInOtherApp(QStringLiteral("before"), terminalProgram);
        pasteOnTerminalKeys(d, pasted);
    }
    ModelledDesktop d;
    QStringList pasted;
};

// What the keys do in real programs (measured on Debian 12 under X11): which selection a
// key pastes there, if any; a key that pastes nothing reaches the shell (^V makes the next
// key literal; cool-retro-term passes Shift+Insert on as an escape sequence).
enum class Pastes { nothing, primary, clipboard };

struct MeasuredProgram {
    const char *name;
    QStringList windowClass;
    // The role of what the tree shows has the focus there; none: no tree.
    std::optional<QString> focusedRole;
    bool runsATerminal;
    Pastes shiftInsert;
    Pastes controlShiftV;
    Pastes controlV;
    // A key known to paste there is sent; otherwise the words wait for the key the bubble
    // names, pressed by the user.
    bool pastedByItself;
    // The toolkit the program tells the tree it is made with.
    std::optional<QString> toolkit = {};
};

const QString terminalRole = AccessibilityRole::terminal;
const QString editorRole = AccessibilityRole::textArea;
// GNOME Console's terminal, a filler on the accessibility bus.
const QString otherRole = AccessibilityRole::group;
constexpr Pastes none = Pastes::nothing;
constexpr Pastes primary = Pastes::primary;
constexpr Pastes clipboard = Pastes::clipboard;

const MeasuredProgram measuredPrograms[] = {
    {"xterm", {"xterm", "XTerm"}, {}, true, primary, none, none, true},
    {"urxvt", {"urxvt", "URxvt"}, {}, true, primary, none, none, true},
    {"mlterm", {"mlterm", "mlterm"}, {}, true, primary, none, none, true},
    {"pterm", {"pterm", "Pterm"}, {}, true, primary, none, none, true},
    {"termit", {"termit", "Termit"}, terminalRole, true, clipboard, none, none, true},
    {"zutty", {"Zutty", "Zutty"}, {}, true, primary, clipboard, none, true},
    {"GNOME Console", {"kgx", "kgx"}, otherRole, true, primary, clipboard, none, true},
    {"sakura", {"sakura", "Sakura"}, terminalRole, true, primary, clipboard, none, true},
    {"tilda", {"tilda", "Tilda"}, terminalRole, true, primary, clipboard, none, true},
    {"guake", {"guake", "Guake"}, terminalRole, true, primary, clipboard, none, true},
    {"GNOME Terminal", {"gnome-terminal-server", "Gnome-terminal"}, terminalRole, true, primary, clipboard, none, true},
    {"Konsole", {"konsole", "konsole"}, terminalRole, true, clipboard, clipboard, none, true},
    {"qterminal", {"qterminal", "qterminal"}, {}, true, primary, clipboard, none, true},
    {"alacritty", {"Alacritty", "Alacritty"}, {}, true, primary, clipboard, none, true},
    {"kitty", {"kitty", "kitty"}, {}, true, primary, clipboard, none, true},
    {"cool-retro-term", {"cool-retro-term", "cool-retro-term"}, {}, true, none, clipboard, none, true},
    {"a VTE terminal on no list", {"someterm", "Someterm"}, terminalRole, true, primary, clipboard, none, false, "GTK"},
    {"xterm under a class on no list", {"myterm", "MyTerm"}, {}, true, primary, none, none, false},
    {"a terminal on no list that pastes the clipboard", {"myterm", "MyTerm"}, otherRole, true, clipboard, clipboard,
     none, false},
    {"Geany's editor", {"geany", "Geany"}, editorRole, true, clipboard, none, clipboard, true},
    {"Geany's editor, without a tree", {"geany", "Geany"}, {}, true, clipboard, none, clipboard, false},
    {"Geany's terminal tab", {"geany", "Geany"}, terminalRole, true, primary, none, none, false, "GTK"},
    // Kate's editor claims Shift+Insert as well: in its terminal panel (Konsole's part) it
    // pastes nothing.
    {"Kate's editor", {"kate", "kate"}, editorRole, true, clipboard, none, clipboard, true, "Qt"},
    {"Kate's editor, without a tree", {"kate", "kate"}, {}, true, clipboard, none, clipboard, false},
    {"Kate's terminal panel", {"kate", "kate"}, terminalRole, true, none, clipboard, none, false, "Qt"},
    {"mousepad", {"mousepad", "Mousepad"}, editorRole, false, clipboard, none, clipboard, true},
};

// The program `measured` pressing `key`: what it pastes joins `typed`, and a key that
// pastes nothing there is typed as itself.
void pressIn(ModelledDesktop &d, const MeasuredProgram &measured, EditShortcut key, QString &typed)
{
    const Pastes pastes = key == EditShortcut::selectionPaste ? measured.shiftInsert
        : key == EditShortcut::terminalPaste                  ? measured.controlShiftV
        : key == EditShortcut::paste                          ? measured.controlV
                                                              : Pastes::nothing;
    if (pastes == Pastes::primary)
        typed += d.primary.pasteIntoOtherApp().value_or(QString());
    else if (pastes == Pastes::clipboard)
        typed += d.clipboard.pasteIntoOtherApp().value_or(QString());
    else
        typed += QStringLiteral("<%1>").arg(QLatin1String(editShortcutKeys(key)));
}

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

// A terminal keeps its selection, highlighted or not, until another program selects: once
// the user has typed there since, it is no longer theirs, whichever way it is read.
TEST(Terminal, ASelectionTypedPastIsNoSelection)
{
    const TerminalKind kinds[] = {
        {"a VTE terminal, whose accessibility reports its selection",
         [](ModelledDesktop &d) {
             d.focusOn(Element::create(AccessibilityRole::terminal))->set(TextAttribute::selectedText, "hello");
         }},
        terminalKinds[1],
    };
    for (const TerminalKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const bool typedSince : {false, true}) {
            ModelledDesktop d;
            kind.focus(d);
            d.primary.focused = terminalProgram;
            d.primary.selectInOtherApp(QStringLiteral("hello"), terminalProgram);
            d.primary.typedSinceSelecting = typedSince;

            EXPECT_EQ(d.selectedText(), typedSince ? std::nullopt : std::optional<QString>("hello")) << typedSince;
            EXPECT_TRUE(d.keys.sent.empty());
        }
    }
}

// Each program gets the key it pastes with, reading the selection that key pastes; a
// terminal whose key is not known (its role says it is a terminal, not which key it binds)
// gets none, since a key it does not bind would reach the program running there as an
// escape sequence: the text is left as PRIMARY and on the clipboard.
TEST(Terminal, PasteUsesTheProgramsOwnKeyAndNoUnknownKey)
{
    enum Reads { clipboard, primary };
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> focus;
        std::optional<EditShortcut> key;
        Reads reads = clipboard;
    };
    const auto byClass = [](QStringList names) { return [names](ModelledDesktop &d) { d.windowClass.names = names; }; };
    const Case cases[] = {
        {"xterm", byClass({"xterm", "XTerm"}), EditShortcut::selectionPaste, primary},
        {"urxvt", byClass({"urxvt", "URxvt"}), EditShortcut::selectionPaste, primary},
        {"alacritty", byClass({"Alacritty", "Alacritty"}), EditShortcut::terminalPaste},
        {"Konsole without its bridge", byClass({"konsole", "konsole"}), EditShortcut::terminalPaste},
        {"terminology", byClass({"main", "terminology"}), EditShortcut::terminalPaste},
        {"cool-retro-term, which passes Shift+Insert on", byClass({"cool-retro-term", "cool-retro-term"}),
         EditShortcut::terminalPaste},
        {"GNOME Terminal without its bridge", byClass({"gnome-terminal-server", "Gnome-terminal"}),
         EditShortcut::terminalPaste},
        {"a VTE terminal no list names, by its role", terminalKinds[0].focus, std::nullopt},
        {"Emacs, whose Shift+Insert yanks the clipboard", byClass({"emacs", "Emacs"}), EditShortcut::selectionPaste},
        {"an editor", byClass({"mousepad", "Mousepad"}), EditShortcut::paste},
        {"no window class at all", [](ModelledDesktop &) {}, EditShortcut::paste},
        {"a terminal known only by its pseudo-terminal", unseenFocusInAPseudoTerminalProgram, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        c.focus(d);
        d.primary.selectInOtherApp(QStringLiteral("before"), terminalProgram);
        d.selectedText(); // the session's start, which reads the role
        d.keys.sent.clear();
        QStringList pasted;
        d.keys.onSend = [&](EditShortcut shortcut) {
            if (shortcut == c.key)
                pasted.append((c.reads == primary ? d.primary.pasteIntoOtherApp() : d.clipboard.pasteIntoOtherApp())
                                  .value_or(QString()));
        };

        auto paste = start([&d](CancellationToken token) { return d.service.insertText("Hello world.", token); });
        d.clock.advance(AccessibilityService::pasteBound);
        EXPECT_EQ(finish(paste).get(), c.key.has_value());
        EXPECT_EQ(d.keys.sent, c.key ? std::vector{*c.key} : std::vector<EditShortcut>());
        EXPECT_EQ(pasted, c.key ? QStringList{"Hello world."} : QStringList());
        d.clock.advance(AccessibilityService::pasteBound);
        EXPECT_EQ(d.primary.text(), c.key ? QStringLiteral("before") : QStringLiteral("Hello world."));
        if (!c.key)
            EXPECT_EQ(d.clipboard.text(), QStringLiteral("Hello world.")) << "left for the user to paste";
    }
}

// In every program, the key sent is one that pastes there, and the key the bubble names
// pastes the words too: a terminal on no list, or a program with a pseudo-terminal whose
// focus nobody can see, gets no key, and the words wait as PRIMARY and on the clipboard for
// Shift+Insert (on the clipboard for Ctrl+Shift+V in a Qt program's terminal widget,
// Konsole's). Whatever happens, everyone else keeps the user's clipboard, which is back in
// every format for the next session.
TEST(Terminal, TheKeySentAndTheKeyNamedPasteInEachProgram)
{
    constexpr int focusedProgram = terminalProgram;
    for (const MeasuredProgram &measured : measuredPrograms) {
        SCOPED_TRACE(measured.name);
        ModelledDesktop d;
        d.clipboard.tellsReadersApart = true;
        d.clipboard.focused = focusedProgram;
        d.primary.focused = focusedProgram;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.primary.selectInOtherApp(QStringLiteral("selected in another program"), focusedProgram + 1);
        if (measured.focusedRole) {
            d.focusOn(Element::create(*measured.focusedRole));
            d.tree.frontmost->toolkit = measured.toolkit;
        }
        d.windowClass.names = measured.windowClass;
        d.windowClass.runsATerminal = measured.runsATerminal;
        ASSERT_EQ(d.selectedText(), std::nullopt);
        d.keys.sent.clear();
        QString typed;
        d.keys.onSend = [&](EditShortcut key) { pressIn(d, measured, key, typed); };

        EXPECT_EQ(d.paste(QStringLiteral("Hello world.")), measured.pastedByItself);
        EXPECT_EQ(d.keys.sent.size(), measured.pastedByItself ? 1u : 0u);
        if (!measured.pastedByItself) {
            EXPECT_EQ(typed, QString()) << "no key it may not bind";
            pressIn(d, measured, d.service.lastPasteKey(), typed);
        }
        EXPECT_EQ(typed, QStringLiteral("Hello world.")) << "with " << editShortcutKeys(d.service.lastPasteKey());
        EXPECT_EQ(d.clipboard.readFromAnotherProgram(), QStringLiteral("caption")) << "everyone else's clipboard";

        d.keys.onSend = nullptr;
        d.selectedText();
        EXPECT_EQ(d.clipboard.contents(), imageAndText);
    }
}

// An editor with a terminal tab holds a pseudo-terminal whatever has its focus: its editor
// is an editor (a copy probe reads its selection, Ctrl+V pastes), its terminal tab a
// terminal, and where no tree shows which has the focus, no Ctrl+C is sent and its PRIMARY
// is no selection (see below).
TEST(Terminal, WhatHasTheFocusDecidesNotAPseudoTerminalInTheProgram)
{
    struct Case {
        const char *name;
        std::optional<QString> focusedRole;
        std::optional<QString> selection;
        std::vector<EditShortcut> keys;
    };
    const Case cases[] = {
        {"its editor", editorRole, QStringLiteral("copied"), {EditShortcut::copy}},
        {"its terminal tab", terminalRole, QStringLiteral("ls -la"), {}},
        {"a widget whose role tells nothing", otherRole, std::nullopt, {}},
        {"no tree", std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        if (c.focusedRole)
            d.focusOn(Element::create(*c.focusedRole));
        d.windowClass.names = {"geany", "Geany"};
        d.windowClass.runsATerminal = true;
        // What the user selected there: the editor's text, or the terminal's line.
        d.selects(c.selection.value_or(QStringLiteral("ls -la")));

        EXPECT_EQ(d.selectedText(), c.selection);
        EXPECT_EQ(d.keys.sent, c.keys);
    }
}

// Where nothing shows what has the focus in a program on no list that holds a
// pseudo-terminal, it may be an editor that keeps a selection the user dropped with a click
// in PRIMARY (Kate's), or a terminal: its PRIMARY is no evidence, and no Ctrl+C may reach a
// shell. The session is a dictation: nothing the user dropped is replaced, no key erases
// anything, and the words wait for the key the bubble names.
TEST(Terminal, APseudoTerminalProgramWhoseFocusNobodySeesHasNoSelection)
{
    struct Case {
        const char *name;
        std::optional<QString> focusedRole;
        QStringList windowClass;
    };
    const Case cases[] = {
        {"an editor with a terminal panel, without its tree", std::nullopt, {"kate", "kate"}},
        {"a widget whose role tells nothing", otherRole, {"geany", "Geany"}},
        {"xterm under a class no list names", std::nullopt, {"myterm", "MyTerm"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        if (c.focusedRole)
            d.focusOn(Element::create(*c.focusedRole));
        d.windowClass.names = c.windowClass;
        d.windowClass.runsATerminal = true;
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("user's clipboard"));
        const std::uint64_t clipboardBefore = d.clipboard.changeCount();
        d.selects(QStringLiteral("dropped with a click"));

        EXPECT_EQ(d.selectedText(), std::nullopt);
        EXPECT_TRUE(d.keys.sent.empty());
        EXPECT_EQ(d.clipboard.changeCount(), clipboardBefore);
        EXPECT_TRUE(ModelledDesktop::detectLines().last().endsWith(QStringLiteral("primary_result=no_evidence")))
            << ModelledDesktop::detectLines().last().toStdString();

        EXPECT_FALSE(d.paste(QStringLiteral("Hello world.")));
        EXPECT_TRUE(d.keys.sent.empty()) << "no key it may not bind";
        EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("Hello world."));
    }
}

// GNOME Terminal asks what the clipboard holds on each change, and takes no paste key that
// comes before the answer.
TEST(Terminal, TheClipboardPasteKeyWaitsForATerminalThatAsksAboutTheClipboardFirst)
{
    ModelledDesktop d;
    d.windowClass.names = {"gnome-terminal-server", "Gnome-terminal"};
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = terminalProgram;
    QStringList pasted;
    pasteOnTerminalKeys(d, pasted);

    auto paste = start([&d](CancellationToken token) { return d.service.insertText("Hello world.", token); });
    d.clock.advance(AccessibilityService::copyPollInterval * 3);
    EXPECT_TRUE(d.keys.sent.empty()) << "sent before the terminal asked";
    d.clipboard.askWhatItHolds();
    d.clock.advance(AccessibilityService::copyPollInterval);
    EXPECT_EQ(d.keys.sent, std::vector{EditShortcut::terminalPaste});
    EXPECT_TRUE(finish(paste).get());
    EXPECT_EQ(pasted, QStringList{"Hello world."});
}

// Most terminals ask nothing before their paste key: the first paste waits for them a
// moment, the next ones not at all, until one is not taken (the terminal may have asked
// too late).
TEST(Terminal, ATerminalThatPastesWithoutAskingIsWaitedForOnce)
{
    ModelledDesktop d;
    d.windowClass.names = {"kitty", "kitty"};
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = terminalProgram;
    QStringList pasted;
    pasteOnTerminalKeys(d, pasted);

    auto first = start([&d](CancellationToken token) { return d.service.insertText("Hello world.", token); });
    d.clock.advance(AccessibilityService::askBeforePasteBound - AccessibilityService::copyPollInterval);
    EXPECT_TRUE(d.keys.sent.empty());
    d.clock.advance(AccessibilityService::copyPollInterval);
    EXPECT_TRUE(finish(first).get());

    // No virtual time passes: a wait would never end.
    auto second = start([&d](CancellationToken token) { return d.service.insertText("Second.", token); });
    EXPECT_TRUE(finish(second, 1000).get());
    EXPECT_EQ(pasted, (QStringList{"Hello world.", "Second."}));

    d.keys.onSend = nullptr;
    auto notTaken = start([&d](CancellationToken token) { return d.service.insertText("Third.", token); });
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_FALSE(finish(notTaken).get());
    d.keys.sent.clear();
    auto waitedFor = start([&d](CancellationToken token) { return d.service.insertText("Fourth.", token); });
    d.clock.advance(AccessibilityService::askBeforePasteBound - AccessibilityService::copyPollInterval);
    EXPECT_TRUE(d.keys.sent.empty());
    d.clock.advance(AccessibilityService::copyPollInterval + AccessibilityService::pasteBound);
    EXPECT_FALSE(finish(waitedFor).get());
}

TEST(Terminal, AnXtermPastesFromPrimaryWhichComesBackAfterwards)
{
    XtermDesktop xterm;
    ModelledDesktop &d = xterm.d;

    ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
    EXPECT_EQ(xterm.pasted, QStringList{"Hello world."});
    EXPECT_EQ(d.primary.text(), QStringLiteral("Hello world.")) << "kept while the terminal may read again";
    d.clock.advance(AccessibilityService::pasteSettle);
    EXPECT_EQ(d.primary.text(), QStringLiteral("before"));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.clock.pendingTimers(), 0);
}

TEST(Terminal, PrimaryNeverComesBackOverANewerSelection)
{
    XtermDesktop xterm;
    ModelledDesktop &d = xterm.d;

    ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
    d.primary.selectInOtherApp(QStringLiteral("newer"), terminalProgram);
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.primary.text(), QStringLiteral("newer"));
}

TEST(Terminal, AVteTerminalLeftBeforeThePasteGetsTheUsualKeyInTheNextProgram)
{
    ModelledDesktop d;
    d.clipboard.focused = terminalProgram;
    d.focusOn(Element::create(AccessibilityRole::terminal));
    d.selectedText();
    d.keys.sent.clear();

    d.clipboard.focused = terminalProgram + 1;
    QStringList pasted;
    pasteOnTerminalKeys(d, pasted);
    ASSERT_TRUE(d.paste(QStringLiteral("Hello world.")));
    EXPECT_EQ(d.keys.sent, std::vector{EditShortcut::paste});
}

TEST(Terminal, ServiceGoingAwayPutsThePrimarySelectionBack)
{
    XtermDesktop xterm;
    ModelledDesktop &d = xterm.d;
    {
        AccessibilityService service({d.tree, d.clipboard, d.keys, d.settingsPane, d.clock, {},
                                      AccessibilityService::copyWait, &d.windowClass, &d.primary});
        auto paste = start([&service](CancellationToken token) { return service.insertText("Hello world.", token); });
        ASSERT_TRUE(finish(paste).get());
        EXPECT_EQ(d.primary.text(), QStringLiteral("Hello world."));
    }
    EXPECT_EQ(d.primary.text(), QStringLiteral("before"));
}

// What a terminal pastes reaches the program running there as typed keys: a command's
// result (the selection is the terminal's output, which no paste replaces: a pager takes
// each letter as a command) and a text with a control character (a line break is a Return
// nobody asked for, ^C an interrupt, an escape a key sequence) are never sent there. They
// wait where the key the bubble names pastes them, for the user. Elsewhere, and a text of
// one line in a terminal, are pasted as ever.
TEST(Terminal, ACommandsResultOrAControlCharacterIsNeverTypedIntoIt)
{
    enum Reads { clipboard, primary };
    struct Case {
        const char *name;
        QStringList windowClass;
        PasteIntent intent;
        QString text;
        bool sent;
        Reads reads;
    };
    const QStringList xterm = {"xterm", "XTerm"};
    const QStringList kitty = {"kitty", "kitty"};
    constexpr auto command = PasteIntent::overTheSelection;
    constexpr auto dictation = PasteIntent::atTheCursor;
    const Case cases[] = {
        {"a command in xterm", xterm, command, "QUIET", false, primary},
        {"a command in kitty", kitty, command, "QUIET", false, clipboard},
        {"two lines in xterm", xterm, dictation, "one\ntwo", false, primary},
        {"two lines with a carriage return in kitty", kitty, dictation, "one\r\ntwo", false, clipboard},
        {"a trailing line break", xterm, dictation, "ls\n", false, primary},
        {"an interrupt in xterm", xterm, dictation, "Stop\x03 now.", false, primary},
        {"an escape sequence in kitty", kitty, dictation, "a\x1b[2~b", false, clipboard},
        {"a tab, which completes", xterm, dictation, "ls\tdir", false, primary},
        {"a delete and a C1 control", kitty, dictation, QStringLiteral("a\x7f b") + QChar(0x9b), false, clipboard},
        {"an interrupt in an editor, which inserts it as text", {"mousepad", "Mousepad"}, dictation, "Stop\x03 now.",
         true, clipboard},
        {"one line in xterm", xterm, dictation, "Hello world.", true, primary},
        {"a command in an editor", {"mousepad", "Mousepad"}, command, "QUIET", true, clipboard},
        {"two lines in Emacs, which inserts them as text", {"emacs", "Emacs"}, dictation, "one\ntwo", true, clipboard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.windowClass.names = c.windowClass;
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("user's clipboard"));
        d.primary.selectInOtherApp(QStringLiteral("QUIET"), terminalProgram);
        QStringList pasted;
        d.keys.onSend = [&](EditShortcut) {
            pasted.append((c.reads == primary ? d.primary.pasteIntoOtherApp() : d.clipboard.pasteIntoOtherApp())
                              .value_or(QString()));
        };

        auto paste = start([&](CancellationToken token) {
            return c.intent == command ? d.service.replaceSelection(c.text, token) : d.service.insertText(c.text, token);
        });
        d.clock.advance(AccessibilityService::pasteBound);
        EXPECT_EQ(finish(paste).get(), c.sent);
        EXPECT_EQ(d.service.lastTextKeptFromTheProgram(), !c.sent);
        if (!c.sent) {
            EXPECT_TRUE(d.keys.sent.empty()) << "no key typed it";
            d.keys.onSend(d.service.lastPasteKey()); // the user's own paste
        }
        EXPECT_EQ(pasted, QStringList{c.text});
    }
}
