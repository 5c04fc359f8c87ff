#include "ModelledDesktop.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The focused application pastes when it receives the paste shortcut, now or later.
struct PasteTarget {
    ModelledDesktop desktop;
    QStringList pasted;

    void pasteOnShortcut()
    {
        desktop.keys.onSend = [this](EditShortcut shortcut) {
            if (shortcut == EditShortcut::paste)
                paste();
        };
    }
    void paste() { pasted.append(desktop.clipboard.pasteIntoOtherApp().value_or(QString())); }
};

// Pastes "WORD", moving virtual time on until its paste key goes (the focused program
// asking about the offer `asksAfter` from `from`, where given), and lets the program take
// it: how long after `from` the key went.
Clock::Duration pasteKeyWait(ModelledDesktop &d, Clock::Duration from, std::optional<std::chrono::milliseconds> asksAfter)
{
    d.keys.sent.clear();
    d.keys.onSend = {};
    auto paste = start([&d](CancellationToken token) { return d.service.insertText("WORD", token); });
    settle();
    while (d.keys.sent.empty() && d.clock.monotonicNow() - from < std::chrono::seconds(3)) {
        if (asksAfter && d.clock.monotonicNow() - from == *asksAfter)
            d.clipboard.askWhatItHolds();
        d.clock.advance(AccessibilityService::copyPollInterval);
    }
    EXPECT_EQ(d.keys.sent, std::vector{EditShortcut::paste});
    const Clock::Duration waited = d.clock.monotonicNow() - from;
    EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("WORD"));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_TRUE(finish(paste).get());
    return waited;
}

} // namespace

TEST(InsertText, ClipboardComesBackWithEveryFormatOnceTheTargetHasPasted)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.copyFromOtherApp(imageAndText);
    target.pasteOnShortcut();

    d.paste(QStringLiteral("Dear Bob"));
    EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
    EXPECT_EQ(d.keys.sent, std::vector{EditShortcut::paste});
    EXPECT_EQ(d.clipboard.text(), QStringLiteral("Dear Bob")) << "kept while the target may still ask for formats";

    d.clock.advance(AccessibilityService::pasteSettle);
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
    EXPECT_FALSE(d.service.isRestorePending());
}

TEST(InsertText, RestoreWaitsForATargetThatPastesLate)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.copyFromOtherApp(ClipboardContents::plainText("earlier"));

    auto paste = start([&d](CancellationToken token) { return d.service.insertText("Dear Bob", token); });
    // A busy target asks after 0.6 s: it must still get our text.
    d.clock.advance(std::chrono::milliseconds(600));
    target.paste();
    d.clock.advance(AccessibilityService::copyPollInterval);
    EXPECT_TRUE(finish(paste).get());
    EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
    d.clock.advance(AccessibilityService::pasteSettle);
    EXPECT_EQ(d.clipboard.text(), QStringLiteral("earlier"));
}

TEST(InsertText, EmptyClipboardEndsEmpty)
{
    PasteTarget target;
    auto &d = target.desktop;
    target.pasteOnShortcut();
    d.paste(QStringLiteral("Dear Bob"));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_TRUE(d.clipboard.contents().isEmpty());
}

TEST(InsertText, NeverOverwritesWhatTheUserCopiedMeanwhile)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.copyFromOtherApp(ClipboardContents::plainText("earlier"));
    target.pasteOnShortcut();

    d.paste(QStringLiteral("Dear Bob"));
    d.clipboard.copyFromOtherApp(ClipboardContents::plainText("copied just now"));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.clipboard.text(), QStringLiteral("copied just now"));
}

TEST(InsertText, SecondPasteBeforeTheRestoreStillEndsWithTheUsersClipboard)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.copyFromOtherApp(imageAndText);
    target.pasteOnShortcut();

    d.paste(QStringLiteral("first"));
    d.paste(QStringLiteral("second"));
    EXPECT_EQ(target.pasted, (QStringList{"first", "second"}));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
    EXPECT_EQ(d.clock.pendingTimers(), 0);
}

TEST(InsertText, CopyProbeRightAfterAPasteProbesTheUsersClipboardNotOurText)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(InMemoryAccessibilityElement::create(AccessibilityRole::textField));
    target.pasteOnShortcut();
    d.paste(QStringLiteral("Dear Bob"));

    d.selects(QStringLiteral("selected"));
    EXPECT_EQ(d.selectedText(), QStringLiteral("selected"));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
}

TEST(InsertText, ServiceGoingAwayPutsThePendingClipboardBack)
{
    InMemoryAccessibilityTree tree;
    InMemoryClipboard clipboard;
    ScriptedKeySynthesizer keys;
    RecordingAccessibilitySettingsPane pane;
    ManualClock clock;
    clipboard.copyFromOtherApp(imageAndText);
    keys.onSend = [&clipboard](EditShortcut) { clipboard.pasteIntoOtherApp(); };
    {
        AccessibilityService service({tree, clipboard, keys, pane, clock});
        auto paste = start([&service](CancellationToken token) { return service.insertText("Dear Bob", token); });
        ASSERT_TRUE(finish(paste).get());
    }
    EXPECT_EQ(clipboard.contents(), imageAndText);
    EXPECT_EQ(clock.pendingTimers(), 0);
    clipboard.copyFromOtherApp(ClipboardContents::plainText("later"));
    EXPECT_EQ(clipboard.pasteIntoOtherApp(), QStringLiteral("later")) << "no handler left behind";
}

TEST(AccessibilitySettings, OpensThePane)
{
    ModelledDesktop d;
    d.service.openAccessibilitySettings();
    EXPECT_EQ(d.settingsPane.openCalls, 1);
}

TEST(InsertText, APasteThatCannotBeSentLeavesTheTextOnTheClipboard)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.keys.refuses = true;

    EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
    d.clock.advance(AccessibilityService::pasteBound);
    EXPECT_EQ(d.clipboard.text(), QStringLiteral("Dear Bob")) << "the dictation is not lost";
    EXPECT_FALSE(d.service.isRestorePending());
    EXPECT_TRUE(target.pasted.isEmpty());
}

TEST(InsertText, TargetThatAsksAfterAnyBoundGetsTheDictationAndEveryoneElseTheUsersClipboard)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.tellsReadersApart = true;
    d.clipboard.copyFromOtherApp(imageAndText);

    EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob"))) << "not read within the bound: the user is told";
    d.clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(d.clipboard.readFromAnotherProgram(), QStringLiteral("caption")) << "a clipboard manager, say";
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
    EXPECT_TRUE(d.service.isRestorePending());

    target.paste();
    EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
    d.clipboard.userPastes();
    EXPECT_FALSE(d.service.isRestorePending());
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
    EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("caption")) << "the target's next paste is the user's";
    EXPECT_EQ(d.clock.pendingTimers(), 0);
}

TEST(InsertText, WithAnEmptyClipboardATargetThatAsksLateGetsTheDictationAndTheClipboardEndsEmpty)
{
    for (const Clock::Duration asksAfter : {Clock::Duration(std::chrono::milliseconds(1500)),
                                            Clock::Duration(std::chrono::seconds(3))}) {
        SCOPED_TRACE(asksAfter.count());
        PasteTarget target;
        auto &d = target.desktop;
        d.clipboard.tellsReadersApart = true;

        EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
        d.clock.advance(asksAfter - AccessibilityService::pasteBound);
        EXPECT_EQ(d.clipboard.readFromAnotherProgram(), std::nullopt) << "others find it empty, as it was";
        EXPECT_TRUE(d.clipboard.contents().isEmpty());
        target.paste();
        EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
        d.clipboard.userPastes();
        EXPECT_FALSE(d.service.isRestorePending());
        EXPECT_TRUE(d.clipboard.contents().isEmpty());
        EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), std::nullopt);
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

TEST(InsertText, OfferToTheTargetEndsWhenTheUserCopiesOrPastesAgain)
{
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> meanwhile;
        QString expected;
    };
    const Case cases[] = {
        {"user copies", [](ModelledDesktop &d) { d.clipboard.copyFromOtherApp(ClipboardContents::plainText("new")); },
         "new"},
        {"next paste", [](ModelledDesktop &d) { d.paste(QStringLiteral("second")); }, "second"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PasteTarget target;
        auto &d = target.desktop;
        d.clipboard.tellsReadersApart = true;
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("earlier"));
        d.paste(QStringLiteral("first"));
        c.meanwhile(d);
        target.paste();
        EXPECT_EQ(target.pasted, QStringList{c.expected});
        d.clock.advance(AccessibilityService::pasteSettle);
        EXPECT_EQ(d.clipboard.readFromAnotherProgram(), QString::fromLatin1(c.expected == "new" ? "new" : "earlier"));
    }
}

TEST(InsertText, WhileTheClipboardIsReadTheUserMayCopyOrTheSessionEnd)
{
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &, TaskHandle<bool> &)> meanwhile;
        bool pasted;
        ClipboardContents finally;
    };
    const Case cases[] = {
        // The copy is newer than what was read: it is what comes back.
        {"the user copies",
         [](ModelledDesktop &d, TaskHandle<bool> &) { d.clipboard.copyFromOtherApp(ClipboardContents::plainText("newer")); },
         true, ClipboardContents::plainText("newer")},
        {"the session is cancelled", [](ModelledDesktop &, TaskHandle<bool> &paste) { paste.cancel(); }, false,
         imageAndText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PasteTarget target;
        auto &d = target.desktop;
        d.clipboard.copyFromOtherApp(imageAndText);
        target.pasteOnShortcut();
        d.clipboard.answersLater = true;

        auto paste = start([&d](CancellationToken token) { return d.service.insertText("Dear Bob", token); });
        settle();
        ASSERT_EQ(d.clipboard.waitingReads(), 1);
        EXPECT_TRUE(d.keys.sent.empty()) << "the user's clipboard is read before it is taken";
        c.meanwhile(d, paste);
        d.clipboard.answerReads();
        const Outcome<bool> outcome = finish(paste);

        if (c.pasted) {
            EXPECT_TRUE(outcome.get());
            EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
        } else {
            EXPECT_TRUE(isCancellation(outcome.error()));
            EXPECT_TRUE(d.keys.sent.empty());
            EXPECT_EQ(d.clipboard.writesByUs, 0);
        }
        d.clock.advance(AccessibilityService::pasteBound);
        EXPECT_EQ(d.clipboard.contents(), c.finally);
        EXPECT_FALSE(d.service.isRestorePending());
    }
}

TEST(InsertText, APasteTakesTheClipboardTheCopyProbeReadUnlessItChangedSince)
{
    // Where the clipboard tells programs apart: the one asked to copy, and another.
    constexpr Clipboard::ProgramId asked = 7;
    constexpr Clipboard::ProgramId another = 9;
    const ClipboardContents newer = ClipboardContents::plainText("newer");
    struct Case {
        const char *name;
        // While the user speaks.
        std::function<void(ModelledDesktop &)> meanwhile;
        int reads;
        ClipboardContents finally;
    };
    const auto pastTheLateCopyWatch = [](ModelledDesktop &d) { d.clock.advance(AccessibilityService::lateCopyWatch); };
    const Case cases[] = {
        {"nothing changed", pastTheLateCopyWatch, 1, imageAndText},
        {"the user copied",
         [&](ModelledDesktop &d) {
             pastTheLateCopyWatch(d);
             d.clipboard.copyFromOtherApp(newer, another);
         },
         2, newer},
        // Its notice comes later; the owner has changed already.
        {"the user copied just now",
         [&](ModelledDesktop &d) {
             pastTheLateCopyWatch(d);
             d.clipboard.copyFromOtherAppUnheard(newer, another);
         },
         2, newer},
        // Read as what comes back should the application still copy, and by the paste.
        {"the user copied while a late copy was awaited",
         [&](ModelledDesktop &d) {
             d.clock.advance(std::chrono::milliseconds(500));
             d.clipboard.copyFromOtherApp(newer, another);
         },
         2, newer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PasteTarget target;
        auto &d = target.desktop;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.focusOn(InMemoryAccessibilityElement::create(AccessibilityRole::textField));
        d.holdsPrimary(QStringLiteral("the selection"));
        d.clipboard.focused = asked;
        // The copy probe reads the clipboard; the application copies nothing.
        EXPECT_EQ(d.selectedText(), std::nullopt);
        ASSERT_EQ(d.clipboard.contentReads, 1);
        c.meanwhile(d);
        settle();

        target.pasteOnShortcut();
        EXPECT_TRUE(d.paste(QStringLiteral("Dear Bob")));
        EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
        EXPECT_EQ(d.clipboard.contentReads, c.reads);
        d.clock.advance(AccessibilityService::pasteSettle);
        EXPECT_EQ(d.clipboard.contents(), c.finally);
    }
}

TEST(InsertText, TheClipboardIsReadFromTheSessionStartAndThePasteWaitsOnlyForWhatHasNotCome)
{
    struct Case {
        const char *name;
        // The owner answers before the paste; else only once the paste waits for it.
        bool answeredBeforeThePaste;
    };
    const Case cases[] = {{"answered while the user speaks", true}, {"still coming at the paste", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PasteTarget target;
        auto &d = target.desktop;
        d.clipboard.copyFromOtherApp(imageAndText);
        // A command: the selection comes from the tree, and no copy probe reads the clipboard.
        d.focusOn(InMemoryAccessibilityElement::create(AccessibilityRole::textArea))
            ->set(TextAttribute::selectedText, "the selection");
        d.clipboard.answersLater = true;
        EXPECT_EQ(d.selectedText(), QStringLiteral("the selection"));
        EXPECT_EQ(d.clipboard.waitingReads(), 1) << "read from the session's start";
        if (c.answeredBeforeThePaste)
            d.clipboard.answerReads();

        target.pasteOnShortcut();
        auto paste = start([&d](CancellationToken token) { return d.service.insertText("Dear Bob", token); });
        settle();
        if (!c.answeredBeforeThePaste) {
            EXPECT_TRUE(d.keys.sent.empty()) << "the user's clipboard is read before it is taken";
            d.clipboard.answerReads();
        }
        EXPECT_TRUE(finish(paste).get());
        EXPECT_EQ(target.pasted, QStringList{"Dear Bob"});
        EXPECT_EQ(d.clipboard.contentReads, 1);
        d.clock.advance(AccessibilityService::pasteSettle);
        EXPECT_EQ(d.clipboard.contents(), imageAndText);
    }
}

// Whatever the focused program, a paste it has not read within the bound is reported, with
// the key that pastes there, and the words stay where that key finds them: a late read
// (a busy browser, a terminal whose key meant something else) still gets the dictation.
// Where the clipboard tells programs apart, everyone else keeps the user's clipboard until
// the user copies.
TEST(InsertText, APasteTheFocusedProgramDoesNotReadIsReportedAndLeftForItsPasteKey)
{
    constexpr Clipboard::ProgramId focusedProgram = 7;
    struct Case {
        const char *name;
        QStringList windowClass;
        bool runsATerminal;
        bool tellsReadersApart;
        EditShortcut pasteKey;
    };
    const Case cases[] = {
        {"an editor", {"mousepad", "Mousepad"}, false, true, EditShortcut::paste},
        {"an editor where readers cannot be told apart", {"mousepad", "Mousepad"}, false, false, EditShortcut::paste},
        {"a browser", {"chromium", "Chromium"}, false, true, EditShortcut::paste},
        {"kitty, from the clipboard", {"kitty", "kitty"}, true, true, EditShortcut::terminalPaste},
        {"xterm, from PRIMARY", {"xterm", "XTerm"}, true, true, EditShortcut::selectionPaste},
        {"a terminal known by its pseudo-terminal", {"qterminal", "qterminal"}, true, true,
         EditShortcut::selectionPaste},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.windowClass.names = c.windowClass;
        d.windowClass.runsATerminal = c.runsATerminal;
        d.clipboard.tellsReadersApart = c.tellsReadersApart;
        d.clipboard.focused = focusedProgram;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.primary.selectInOtherApp(QStringLiteral("before"), focusedProgram);

        auto paste = start([&d](CancellationToken token) { return d.service.insertText("Hello world.", token); });
        settle();
        while (d.keys.sent.empty())
            d.clock.advance(AccessibilityService::copyPollInterval);
        d.clock.advance(AccessibilityService::pasteBound - AccessibilityService::copyPollInterval);
        EXPECT_FALSE(paste.isFinished()) << "it may still read it";
        d.clock.advance(AccessibilityService::copyPollInterval);
        EXPECT_FALSE(finish(paste).get());
        EXPECT_EQ(d.keys.sent, std::vector{c.pasteKey});
        EXPECT_EQ(d.service.lastPasteKey(), c.pasteKey) << "the key the message names";

        // Read late, with the program's own key.
        d.clock.advance(std::chrono::seconds(5));
        const bool fromPrimary = c.pasteKey == EditShortcut::selectionPaste && c.windowClass[0] == "xterm";
        EXPECT_EQ(fromPrimary ? d.primary.pasteIntoOtherApp() : d.clipboard.pasteIntoOtherApp(),
                  QStringLiteral("Hello world."));
        if (c.tellsReadersApart) {
            EXPECT_EQ(d.clipboard.readFromAnotherProgram(), QStringLiteral("caption")) << "the user's clipboard";
            d.clipboard.focusLeaves();
            EXPECT_EQ(d.clipboard.contents(), imageAndText) << "back for everyone once it is read and the user acts";
        } else {
            EXPECT_EQ(d.clipboard.text(), QStringLiteral("Hello world.")) << "left for everyone";
        }
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("copied later"));
        EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("copied later"));
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

TEST(InsertText, AnUnreadPasteIsOfferedUntilTheNextSessionStarts)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = 7;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(InMemoryAccessibilityElement::create(AccessibilityRole::textArea))
        ->set(TextAttribute::selectedText, "the selection");

    EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
    // A command: the selection comes from the tree, no copy probe touches the clipboard.
    EXPECT_EQ(d.selectedText(), QStringLiteral("the selection"));
    target.paste();
    EXPECT_EQ(target.pasted, QStringList{"caption"});
    EXPECT_FALSE(d.service.isRestorePending());
}

// Chromium (and everything built on it) reads the clipboard as the paste key arrives, and
// its page pastes only once its own key handlers are done, which on a busy page is long
// after: the user's clipboard must not come back before the page has read the dictation,
// however long that takes.
TEST(InsertText, AReadWithTheKeyIsNotTheLastAndTheUsersClipboardWaitsForThePagesPaste)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.windowClass.names = {"chromium", "Chromium"};
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = 7;
    d.clipboard.copyFromOtherApp(imageAndText);
    QStringList readWithTheKey;
    d.keys.onSend = [&](EditShortcut) { readWithTheKey.append(d.clipboard.pasteIntoOtherApp().value_or(QString())); };

    for (const QString dictation : {QStringLiteral("first"), QStringLiteral("second")}) {
        SCOPED_TRACE(dictation.toStdString());
        EXPECT_TRUE(d.paste(dictation));
        // The page handles the key seconds later.
        d.clock.advance(std::chrono::seconds(10));
        EXPECT_TRUE(d.service.isRestorePending());
        target.paste();
        // The user pastes again.
        d.clipboard.userPastes();
        EXPECT_FALSE(d.service.isRestorePending());
        EXPECT_EQ(d.clipboard.contents(), imageAndText);
        EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("caption")) << "its next paste is the user's";
    }
    EXPECT_EQ(readWithTheKey, (QStringList{"first", "second"}));
    EXPECT_EQ(target.pasted, (QStringList{"first", "second"}));
    EXPECT_EQ(d.clock.pendingTimers(), 0);
}

// Where the paste is offered to the focused program alone, what ends the offer is what the
// user does, never the time since a read: a program that has read keeps getting the
// dictation until the user pastes or copies again, moves the focus, or starts the next
// session (typing on is not told at all: a busy page may still be on its way to its
// paste); one that has not read keeps it until a copy or the next session, since the
// user's paste may be the one the bubble asks for.
TEST(InsertText, AnOfferEndsOnWhatTheUserDoesNeverOnATimer)
{
    enum class Then { waitsAMinute, pastes, movesTheFocus, copies, startsASession };
    struct Case {
        const char *name;
        bool readInTime;
        Then then;
        // What the program's next read gets.
        QString nextRead;
        ClipboardContents finally;
    };
    const ClipboardContents copied = ClipboardContents::plainText("copied");
    const Case cases[] = {
        {"read, then a minute passes", true, Then::waitsAMinute, "Dear Bob", imageAndText},
        {"read, then the user pastes", true, Then::pastes, "caption", imageAndText},
        {"read, then the focus moves", true, Then::movesTheFocus, "caption", imageAndText},
        {"read, then a copy", true, Then::copies, "copied", copied},
        {"read, then the next session", true, Then::startsASession, "caption", imageAndText},
        {"unread, then a minute passes", false, Then::waitsAMinute, "Dear Bob", imageAndText},
        {"unread, then the user pastes", false, Then::pastes, "Dear Bob", imageAndText},
        {"unread, then the focus moves", false, Then::movesTheFocus, "Dear Bob", imageAndText},
        {"unread, then a copy", false, Then::copies, "copied", copied},
        {"unread, then the next session", false, Then::startsASession, "caption", imageAndText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PasteTarget target;
        auto &d = target.desktop;
        d.clipboard.tellsReadersApart = true;
        d.clipboard.focused = 7;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.focusOn(InMemoryAccessibilityElement::create(AccessibilityRole::textArea))
            ->set(TextAttribute::selectedText, "the selection");
        if (c.readInTime)
            target.pasteOnShortcut();

        EXPECT_EQ(d.paste(QStringLiteral("Dear Bob")), c.readInTime);
        d.clock.advance(std::chrono::seconds(3));
        EXPECT_EQ(d.clipboard.readFromAnotherProgram(), QStringLiteral("caption")) << "anyone else: the user's";
        switch (c.then) {
        case Then::waitsAMinute:
            d.clock.advance(std::chrono::minutes(1));
            break;
        case Then::pastes:
            d.clipboard.userPastes();
            break;
        case Then::movesTheFocus:
            d.clipboard.focusLeaves();
            break;
        case Then::copies:
            d.clipboard.copyFromOtherApp(copied);
            break;
        case Then::startsASession:
            // A command: the selection comes from the tree, no copy probe touches the clipboard.
            EXPECT_EQ(d.selectedText(), QStringLiteral("the selection"));
            break;
        }
        target.paste();
        EXPECT_EQ(target.pasted.last(), c.nextRead);
        if (c.nextRead == QLatin1String("Dear Bob")) {
            EXPECT_TRUE(d.service.isRestorePending());
            d.clipboard.copyFromOtherApp(copied);
            EXPECT_EQ(d.clipboard.contents(), copied);
        } else {
            EXPECT_FALSE(d.service.isRestorePending());
            EXPECT_EQ(d.clipboard.contents(), c.finally);
        }
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

// A paste nobody took (the focused window takes no text: an image viewer, a file manager's
// icons) goes to the user's next paste, in whichever program has the focus then; the
// paste after that, a copy or the focus moving on brings the user's clipboard back. A
// program the focus comes to may read the clipboard as it comes, before the user pastes:
// however the focus came (the window manager, a click, after a paste key where nothing
// read), no act of the user's asked for that read; it is not the paste, and the user's
// paste key that follows must not end the offer. Every other program (a clipboard manager)
// reads the user's clipboard all along.
TEST(InsertText, APasteNobodyTookGoesToTheUsersNextPasteInAnyProgram)
{
    struct FocusComes {
        const char *name;
        std::function<void(ModelledDesktop &)> by;
    };
    const FocusComes focusComes[] = {
        {"by the window manager", [](ModelledDesktop &d) { d.clipboard.focusLeaves(); }},
        {"by a click",
         [](ModelledDesktop &d) {
             d.clipboard.userClicks();
             d.clipboard.focusLeaves();
         }},
        {"after a paste key where nothing read",
         [](ModelledDesktop &d) {
             d.clipboard.userPastes();
             d.clipboard.focusLeaves();
         }},
    };
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> then;
        ClipboardContents finally;
        QString nextPaste;
    };
    const ClipboardContents copied = ClipboardContents::plainText("copied");
    const Case cases[] = {
        {"then the user pastes again", [](ModelledDesktop &d) { d.clipboard.userPastes(); }, imageAndText, "caption"},
        {"then the focus moves on", [](ModelledDesktop &d) { d.clipboard.focusLeaves(); }, imageAndText, "caption"},
        {"then the user copies", [&](ModelledDesktop &d) { d.clipboard.copyFromOtherApp(copied); }, copied, "copied"},
    };
    for (const FocusComes &focus : focusComes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(focus.name) + ", " + c.name);
            ModelledDesktop d;
            d.clipboard.tellsReadersApart = true;
            d.clipboard.focused = 7;
            d.clipboard.copyFromOtherApp(imageAndText);
            EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
            int toldLate = 0;
            d.service.onLateRead([&] { ++toldLate; });

            // The user goes to another program.
            focus.by(d);
            d.clipboard.focused = 8;
            EXPECT_EQ(d.clipboard.pasteWhereTheFocusIsNow(), QStringLiteral("Dear Bob")) << "read as the focus came";
            EXPECT_EQ(toldLate, 0) << "no paste yet";
            d.clipboard.userPastes();
            EXPECT_TRUE(d.service.isRestorePending()) << "the paste key comes before its read";
            EXPECT_EQ(d.clipboard.pasteWhereTheFocusIsNow(), QStringLiteral("Dear Bob"));
            EXPECT_EQ(toldLate, 1);
            EXPECT_EQ(d.clipboard.readFromAnotherProgram(), QStringLiteral("caption"));

            c.then(d);
            EXPECT_FALSE(d.service.isRestorePending());
            EXPECT_EQ(d.clipboard.contents(), c.finally);
            EXPECT_EQ(d.clipboard.pasteWhereTheFocusIsNow(), c.nextPaste);
            EXPECT_EQ(toldLate, 1);
            EXPECT_EQ(d.clock.pendingTimers(), 0);
        }
    }
}

// The user's own paste key in the target, before it read the session's paste, is the
// user's: that read gets the user's clipboard, and the words wait, told, for the next paste.
TEST(InsertText, TheUsersOwnPasteBeforeTheTargetReadTheWordsGetsTheUsersClipboard)
{
    ModelledDesktop d;
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = 7;
    d.clipboard.copyFromOtherApp(imageAndText);
    std::optional<QString> usersPaste;
    d.keys.onSend = [&](EditShortcut) {
        d.clipboard.userPastes();
        usersPaste = d.clipboard.pasteIntoOtherApp();
    };
    EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
    EXPECT_EQ(usersPaste, QStringLiteral("caption"));
    int toldLate = 0;
    d.service.onLateRead([&] { ++toldLate; });

    d.clipboard.userPastes();
    EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("Dear Bob"));
    EXPECT_EQ(toldLate, 1);
    d.clipboard.userPastes();
    EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("caption"));
    EXPECT_EQ(toldLate, 1);
    EXPECT_EQ(d.clock.pendingTimers(), 0);
}

// A paste nobody took waits on PRIMARY too, for a middle click anywhere: whichever
// selection a paste takes it from, that paste gets it once (and is told), the clipboard's
// next paste the user's clipboard, and PRIMARY what it held before; also when the offer
// ends untaken. A read of PRIMARY no paste of the user's asked for leaves the words there;
// a selection the user makes meanwhile stays theirs.
TEST(InsertText, APasteNobodyTookWaitsOnPrimaryTooForOnePaste)
{
    struct Case {
        const char *name;
        std::function<std::optional<QString>(ModelledDesktop &)> userPastes;
        QString pasted;
        QString primaryAfter;
        int told;
    };
    const auto middleClick = [](ModelledDesktop &d) {
        d.clipboard.userPastes();
        return d.primary.pasteIntoOtherApp();
    };
    const auto pasteKey = [](ModelledDesktop &d) {
        d.clipboard.userPastes();
        return d.clipboard.pasteWhereTheFocusIsNow();
    };
    const Case cases[] = {
        {"a middle click", middleClick, "Dear Bob", "before", 1},
        {"a paste key", pasteKey, "Dear Bob", "before", 1},
        {"a read that is no paste (a clipboard manager's), then a middle click",
         [&](ModelledDesktop &d) {
             EXPECT_EQ(d.primary.pasteIntoOtherApp(), QStringLiteral("Dear Bob"));
             d.clock.advance(AccessibilityService::pasteSettle);
             return middleClick(d);
         },
         "Dear Bob", "before", 1},
        {"a copy first, then a middle click",
         [&](ModelledDesktop &d) {
             d.clipboard.copyFromOtherApp(ClipboardContents::plainText("copied"));
             return middleClick(d);
         },
         "before", "before", 0},
        {"a selection first, then a middle click",
         [&](ModelledDesktop &d) {
             d.primary.selectInOtherApp(QStringLiteral("newer"));
             return middleClick(d);
         },
         "newer", "newer", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.tellsReadersApart = true;
        d.clipboard.focused = 7;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.primary.selectInOtherApp(QStringLiteral("before"), 7);
        EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
        int told = 0;
        d.service.onLateRead([&] { ++told; });
        d.clipboard.focusLeaves();
        d.clipboard.focused = 8;

        EXPECT_EQ(c.userPastes(d), c.pasted);
        EXPECT_EQ(told, c.told);
        d.clock.advance(AccessibilityService::pasteSettle);
        EXPECT_EQ(d.primary.text(), c.primaryAfter);
        if (c.told == 1) {
            d.clipboard.userPastes();
            EXPECT_EQ(d.clipboard.pasteWhereTheFocusIsNow(), QStringLiteral("caption"));
            EXPECT_EQ(d.primary.pasteIntoOtherApp(), c.primaryAfter);
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

// A paste reported as not taken that its program reads after all (a busy page at 1.5 s) is
// told, so that the message goes; and the program keeps getting the dictation.
TEST(InsertText, AReadAfterThePasteWasReportedIsToldAndStillGetsTheDictation)
{
    PasteTarget target;
    auto &d = target.desktop;
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = 7;
    d.clipboard.copyFromOtherApp(imageAndText);

    EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
    int toldLate = 0;
    d.service.onLateRead([&] { ++toldLate; });
    d.clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(toldLate, 0);
    target.paste();
    EXPECT_EQ(toldLate, 1);
    d.clock.advance(std::chrono::seconds(10));
    target.paste();
    EXPECT_EQ(target.pasted, (QStringList{"Dear Bob", "Dear Bob"}));
    EXPECT_EQ(toldLate, 1) << "once";

    // Told at once when asked after the read; never for a paste that was taken in time.
    int toldAfter = 0;
    d.service.onLateRead([&] { ++toldAfter; });
    EXPECT_EQ(toldAfter, 1);
    target.pasteOnShortcut();
    EXPECT_TRUE(d.paste(QStringLiteral("Second")));
    int toldForATakenPaste = 0;
    d.service.onLateRead([&] { ++toldForATakenPaste; });
    target.paste();
    EXPECT_EQ(toldForATakenPaste, 0);
}

// A program that asked what the clipboard held as the probe's put back took it from it
// follows the clipboard's changes, and pastes from the list of formats it was last told:
// its paste key waits until it has asked about the words' offer too (a busy one asks
// late), or for a bound. One that did not ask waits only as its copy replaced the user's
// image and text (see the test after next).
TEST(InsertText, AProgramThatFollowsTheClipboardHearsOfTheOfferBeforeItsPasteKey)
{
    using std::chrono::milliseconds;
    struct Case {
        const char *name;
        bool askedAsItLost;
        std::optional<milliseconds> asksAboutTheOfferAfter;
        // When the paste key goes: not before the first, and before the second.
        Clock::Duration keyNotBefore;
        Clock::Duration keyBefore;
    };
    constexpr Clock::Duration bound = AccessibilityService::followerAskBound;
    const Case cases[] = {
        {"it asks about the offer late", true, milliseconds(400), milliseconds(400), milliseconds(700)},
        {"it never asks", true, std::nullopt, bound, bound + milliseconds(300)},
        {"it did not ask as it lost the clipboard", false, std::nullopt,
         FormatListsTold::kept - std::chrono::seconds(1) - milliseconds(20),
         FormatListsTold::kept - std::chrono::seconds(1) + milliseconds(50)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.tellsReadersApart = true;
        d.clipboard.focused = ModelledDesktop::selectingProgram;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.selects(QStringLiteral("word"));
        d.selectedText();
        if (c.askedAsItLost)
            d.clipboard.askWhatItHolds();
        d.clock.advance(std::chrono::seconds(1));

        const Clock::Duration waited = pasteKeyWait(d, d.clock.monotonicNow(), c.asksAboutTheOfferAfter);
        EXPECT_GE(waited, c.keyNotBefore);
        EXPECT_LT(waited, c.keyBefore);
    }
}

// A program may paste from the list of formats it was last told without asking again, for a
// while (see FormatListsTold): told lately that the clipboard held the user's image and
// text, its paste key waits until it asks about the words' offer, or until that list is old
// enough. Told plain text alone since, long ago, or told nothing itself, it gets its key at
// once.
TEST(InsertText, AProgramToldOfOtherFormatsLatelyGetsItsPasteKeyOnceItCannotPasteFromThatList)
{
    using std::chrono::milliseconds;
    struct Case {
        const char *name;
        // The program that asks what the clipboard holds, and how long before the paste.
        int asking;
        Clock::Duration toldBefore;
        bool toldPlainTextSince;
        std::optional<milliseconds> asksAboutTheOfferAfter;
        Clock::Duration keyNotBefore;
        Clock::Duration keyBefore;
    };
    constexpr int target = ModelledDesktop::selectingProgram;
    constexpr Clock::Duration kept = FormatListsTold::kept;
    const Case cases[] = {
        {"it never asks about the offer", target, milliseconds(500), false, std::nullopt, kept - milliseconds(500),
         kept - milliseconds(400)},
        {"it asks about the offer", target, milliseconds(500), false, milliseconds(300), milliseconds(300),
         milliseconds(400)},
        {"it was told plain text alone since", target, milliseconds(500), true, std::nullopt, {}, milliseconds(50)},
        {"it was told long ago", target, kept, false, std::nullopt, {}, milliseconds(50)},
        {"another program was told", target + 1, milliseconds(500), false, std::nullopt, {}, milliseconds(50)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.tellsReadersApart = true;
        // The user's clipboard, put back after an earlier paste.
        d.clipboard.setContents(imageAndText);
        d.clipboard.focused = c.asking;
        d.clipboard.askWhatItHolds();
        if (c.toldPlainTextSince) {
            d.clipboard.offerToFocusedProgram(QStringLiteral("caption"), imageAndText);
            d.clipboard.askWhatItHolds();
            d.clipboard.setContents(imageAndText);
        }
        d.clipboard.focused = target;
        d.clock.advance(c.toldBefore);

        const Clock::Duration waited = pasteKeyWait(d, d.clock.monotonicNow(), c.asksAboutTheOfferAfter);
        EXPECT_GE(waited, c.keyNotBefore);
        EXPECT_LT(waited, c.keyBefore);
    }
}

// The focused program may have asked another program's copy what it holds, unheard, up to
// the moment its own copy (the probe's) replaced it: where that copy held more than plain
// text, the paste key waits as for a list told then, unless the program has since asked
// about the probe's put back or about the words' offer.
TEST(InsertText, AProgramWhoseCopyReplacedAnotherProgramsRicherDataGetsItsPasteKeyOnceItCannotPasteFromItsList)
{
    using std::chrono::milliseconds;
    struct Case {
        const char *name;
        ClipboardContents usersCopy;
        std::optional<milliseconds> asksAboutTheOfferAfter;
        // When the paste key goes, from the copy: not before the first, and before the second.
        Clock::Duration keyNotBefore;
        Clock::Duration keyBefore;
    };
    constexpr Clock::Duration kept = FormatListsTold::kept;
    const Case cases[] = {
        {"it never asks", imageAndText, std::nullopt, kept - milliseconds(20), kept + milliseconds(20)},
        {"it asks about the offer", imageAndText, milliseconds(300), milliseconds(300), milliseconds(320)},
        {"the user copied plain text", ClipboardContents::plainText("caption"), std::nullopt, {}, milliseconds(20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.tellsReadersApart = true;
        d.clipboard.focused = ModelledDesktop::selectingProgram;
        d.clipboard.copyFromOtherApp(c.usersCopy, ModelledDesktop::selectingProgram + 1);
        d.selects(QStringLiteral("word"));
        ASSERT_EQ(d.selectedText(), QStringLiteral("word"));

        const Clock::Duration waited = pasteKeyWait(d, d.clock.monotonicNow(), c.asksAboutTheOfferAfter);
        EXPECT_GE(waited, c.keyNotBefore);
        EXPECT_LT(waited, c.keyBefore);
    }
}
