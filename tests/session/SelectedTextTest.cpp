/*
 * Drives AccessibilityService's selected-text detection on a ModelledDesktop and checks both the
 * result and the "[mode-detect]" log lines it writes. The accessibility tree is asked first,
 * through the selectedText attribute and then through the value and selected range. Only then is a
 * copy probe tried: the copy key is sent and the copied text is accepted only against the
 * program's current PRIMARY selection. The later tests follow the probe past its answer: the
 * clipboard formats it puts back, its wait bound, cancellation, the late-copy watch that puts the
 * user's clipboard back after a slow copy, and how that watch meets a paste in progress.
 */
#include "ModelledDesktop.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Element = InMemoryAccessibilityElement;

} // namespace

// Each row builds the desktop, then checks the returned text, the exact log lines, whether any key
// was sent, and that no secret value was read.
TEST(SelectedText, ModelledApplicationsTable)
{
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> build;
        std::optional<QString> expected;
        QStringList lines;
        bool copied; // the copy shortcut was sent
    };
    const Case cases[] = {
        {"selected-text read",
         [](ModelledDesktop &t) {
             // ax_len=8 counts two spaces, five letters and the newline; the text comes back
             // untrimmed.
             t.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, "  hello\n");
         },
         QStringLiteral("  hello\n"),
         {"[mode-detect] ax_path frontApp=org.example.mail ax_len=8 ax_trimmed_empty=false ax_has_newline=true "
          "ax_trailing_newline=true"},
         false},
        {"range only",
         [](ModelledDesktop &t) {
             // With the attribute unsupported, the range is cut from the value: offset 5, length 3
             // of "Dear Bob, thanks" is "Bob". The range path logs its own line before the ax_path
             // line.
             t.focusOn(Element::create(AccessibilityRole::textField))
                 ->fail(TextAttribute::selectedText, AccessibilityStatus::unsupported)
                 .set(TextAttribute::value, "Dear Bob, thanks")
                 .setSelectedRange(QVariant::fromValue(TextRange{5, 3}));
         },
         QStringLiteral("Bob"),
         {"[mode-detect] ax_range_path range_len=3 text_len=3",
          "[mode-detect] ax_path frontApp=org.example.mail ax_len=3 ax_trimmed_empty=false ax_has_newline=false "
          "ax_trailing_newline=false"},
         false},
        {"copy only (no attribute, range of the wrong kind)",
         [](ModelledDesktop &t) {
             // A plain integer is no TextRange, so the range path is not taken and the copy probe
             // decides; clip_len=12 is the length of "copied words".
             t.focusOn(Element::create(AccessibilityRole::textField))
                 ->fail(TextAttribute::selectedText, AccessibilityStatus::unsupported)
                 .setSelectedRange(QVariant(42));
             t.selects(QStringLiteral("copied words"));
         },
         QStringLiteral("copied words"),
         {"[mode-detect] ax_fail reason=selectedText_attr_unavailable axError=3",
          "[mode-detect] ax_path frontApp=org.example.mail ax_result=nil",
          "[mode-detect] clip_path frontApp=org.example.mail clip_len=12 clip_trimmed_empty=false "
          "clip_has_newline=false clip_trailing_newline=false"},
         true},
        {"empty selection falls through to a copy that is ignored",
         [](ModelledDesktop &t) {
             // An empty attribute falls through to the probe; PRIMARY is held but the copy changes
             // nothing, so the clipboard's change count is unchanged and the result is nil
             // although the key was sent.
             t.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, "");
             t.holdsPrimary(QStringLiteral("words"));
         },
         std::nullopt,
         {"[mode-detect] ax_path frontApp=org.example.mail ax_len=0 ax_trimmed_empty=true ax_has_newline=false "
          "ax_trailing_newline=false",
          "[mode-detect] clip_path frontApp=org.example.mail clip_result=nil (changeCount_unchanged)"},
         true},
        {"empty selection and no PRIMARY: no copy probe",
         [](ModelledDesktop &t) {
             // Without PRIMARY the probe is skipped, so the key is never sent and the program's
             // line copy is never seen.
             t.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, "");
             t.copyGives(QStringLiteral("the current line"));
         },
         std::nullopt,
         {"[mode-detect] ax_path frontApp=org.example.mail ax_len=0 ax_trimmed_empty=true ax_has_newline=false "
          "ax_trailing_newline=false",
          "[mode-detect] clip_path frontApp=org.example.mail clip_probe=skipped reason=no_current_primary"},
         false},
        {"white space on both paths",
         [](ModelledDesktop &t) {
             // Both paths give only white space: " \n " on the tree, "\n\n" from the copy. Both
             // trim to empty, so the copy is sent and still counts for nothing.
             t.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, " \n ");
             t.holdsPrimary(QStringLiteral("words"));
             t.copyGives(QStringLiteral("\n\n"));
         },
         std::nullopt,
         {"[mode-detect] ax_path frontApp=org.example.mail ax_len=3 ax_trimmed_empty=true ax_has_newline=true "
          "ax_trailing_newline=false",
          "[mode-detect] clip_path frontApp=org.example.mail clip_len=2 clip_trimmed_empty=true "
          "clip_has_newline=true clip_trailing_newline=true"},
         true},
        {"white space as PRIMARY: no copy probe",
         [](ModelledDesktop &t) {
             // No attribute is set, so the read fails; a PRIMARY of only white space stops the
             // probe before the key (reason primary_blank).
             t.focusOn(Element::create(AccessibilityRole::textArea));
             t.selects(QStringLiteral(" \n"));
         },
         std::nullopt,
         {"[mode-detect] ax_fail reason=selectedText_attr_unavailable axError=2",
          "[mode-detect] ax_path frontApp=org.example.mail ax_result=nil",
          "[mode-detect] clip_path frontApp=org.example.mail clip_probe=skipped reason=primary_blank"},
         false},
        {"no focused element",
         [](ModelledDesktop &t) {
             // A frontmost app whose focused element cannot be fetched fails the tree path; the
             // clip path still logs its own skip.
             t.tree.setFrontmost("Mail", "org.example.mail")
                 ->failElement(ElementAttribute::focusedElement, AccessibilityStatus::cannotComplete);
         },
         std::nullopt,
         {"[mode-detect] ax_fail reason=no_focused_element axError=4",
          "[mode-detect] ax_path frontApp=org.example.mail ax_result=nil",
          "[mode-detect] clip_path frontApp=org.example.mail clip_probe=skipped reason=no_current_primary"},
         false},
        {"no frontmost application",
         [](ModelledDesktop &) {},
         std::nullopt,
         {"[mode-detect] ax_fail reason=no_frontmost_app", "[mode-detect] ax_path frontApp=unknown ax_result=nil",
          "[mode-detect] clip_path frontApp=unknown clip_probe=skipped reason=no_current_primary"},
         false},
        {"password field: neither read nor copied",
         [](ModelledDesktop &t) {
             // Password field: the only line is a nil ax result, no key is sent, and the loop's
             // secretReads check shows the attribute, value and range were never read.
             t.focusOn(Element::create(AccessibilityRole::secureTextField))
                 ->set(TextAttribute::selectedText, "hunter2")
                 .set(TextAttribute::value, "hunter2")
                 .setSelectedRange(QVariant::fromValue(TextRange{0, 7}));
             t.copyGives(QStringLiteral("hunter2"));
         },
         std::nullopt,
         {"[mode-detect] ax_path frontApp=org.example.mail ax_result=nil"},
         false},
        {"terminal: Ctrl+C would interrupt its program, so there is no copy probe",
         [](ModelledDesktop &t) {
             // A terminal role takes terminal_path instead of clip_path, so no copy key is sent
             // though the modelled copy would give "ls".
             t.focusOn(Element::create(AccessibilityRole::terminal))->set(TextAttribute::selectedText, "");
             t.copyGives(QStringLiteral("ls"));
         },
         std::nullopt,
         {"[mode-detect] ax_path frontApp=org.example.mail ax_len=0 ax_trimmed_empty=true ax_has_newline=false "
          "ax_trailing_newline=false",
          "[mode-detect] terminal_path frontApp=org.example.mail primary_result=nil"},
         false},
        {"terminal with a selection",
         [](ModelledDesktop &t) {
             // A terminal's tree selection is used as is; the terminal rule only applies once the
             // tree gives nothing.
             t.focusOn(Element::create(AccessibilityRole::terminal))->set(TextAttribute::selectedText, "make test");
         },
         QStringLiteral("make test"),
         {"[mode-detect] ax_path frontApp=org.example.mail ax_len=9 ax_trimmed_empty=false ax_has_newline=false "
          "ax_trailing_newline=false"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop t;
        c.build(t);
        EXPECT_EQ(t.selectedText(), c.expected);
        EXPECT_EQ(ModelledDesktop::detectLines(), c.lines);
        EXPECT_EQ(!t.keys.sent.empty(), c.copied);
        // Checked in every row, not only in the password one.
        EXPECT_EQ(InMemoryAccessibilityElement::secretReads(), 0);
    }
}

// A copy's text is the selection only when the program asked made the copy and holds that
// very text as its PRIMARY selection, made after the user last typed there: editors that
// copy the current line without a selection (Kate, VS Code...) do not select it, and a
// selection the user dropped is not what the copy gives.
TEST(SelectedText, ACopyCountsOnlyWithTheProgramsCurrentSelectionOfTheSameText)
{
    // asked is also the clipboard's focused program below, so the copy key goes to it.
    constexpr Clipboard::ProgramId asked = 7;
    constexpr Clipboard::ProgramId another = 9;
    const QString line = QStringLiteral("first line of the file\n");
    struct Case {
        const char *name;
        std::function<void(ModelledDesktop &)> build;
        std::optional<QString> expected;
        // The last "[mode-detect]" line.
        QString lastLine;
    };
    // Installs a key hook that makes the copy happen as the program by; text and by are captured
    // by value, so the hook outlives the call that installs it.
    const auto copies = [](ModelledDesktop &d, const QString &text, std::optional<Clipboard::ProgramId> by) {
        d.keys.onSend = [&d, text, by](EditShortcut shortcut) {
            if (shortcut == EditShortcut::copy)
                d.clipboard.copyFromOtherApp(ClipboardContents::plainText(text), by);
        };
    };
    const Case cases[] = {
        {"a copy of nothing",
         [&](ModelledDesktop &d) {
             // PRIMARY is current and owned by the asked program, but no hook copies anything, so
             // the change count stays the same.
             d.primary.focused = int(asked);
             d.primary.selectInOtherApp(QStringLiteral("quick brown"), int(asked));
         },
         std::nullopt, "clip_path frontApp=org.example.mail clip_result=nil (changeCount_unchanged)"},
        // No copy probe at all: nothing it could copy would count.
        {"the current line copied, no PRIMARY",
         [&](ModelledDesktop &d) { copies(d, line, asked); }, std::nullopt,
         "clip_path frontApp=org.example.mail clip_probe=skipped reason=no_current_primary"},
        {"the current line copied, PRIMARY another program's",
         [&](ModelledDesktop &d) {
             // A PRIMARY owned by a program other than the asked one counts as no current
             // selection, so no copy probe is sent.
             copies(d, line, asked);
             d.primary.focused = int(asked);
             d.primary.selectInOtherApp(line, int(another));
         },
         std::nullopt, "clip_path frontApp=org.example.mail clip_probe=skipped reason=no_current_primary"},
        {"a selection typed past",
         [&](ModelledDesktop &d) {
             copies(d, QStringLiteral("old words"), asked);
             d.primary.focused = int(asked);
             d.primary.selectInOtherApp(QStringLiteral("old words"), int(asked));
             // Typing since selecting makes the selection stale: again no probe.
             d.primary.typedSinceSelecting = true;
         },
         std::nullopt, "clip_path frontApp=org.example.mail clip_probe=skipped reason=no_current_primary"},
        {"the line copied where its text was selected and dropped",
         [&](ModelledDesktop &d) {
             copies(d, line, asked);
             d.primary.focused = int(asked);
             // PRIMARY lacks the copied line's newline; the comparison is exact, so the copy is
             // refused as selection_differs.
             d.primary.selectInOtherApp(line.chopped(1), int(asked));
         },
         std::nullopt, "clip_path frontApp=org.example.mail clip_selection=selection_differs"},
        {"another program copied, the same text",
         [&](ModelledDesktop &d) {
             // The text matches PRIMARY, but the copy came from another program, so it does not
             // count.
             copies(d, QStringLiteral("quick brown"), another);
             d.primary.focused = int(asked);
             d.primary.selectInOtherApp(QStringLiteral("quick brown"), int(asked));
         },
         std::nullopt, "clip_path frontApp=org.example.mail clip_selection=copied_by_another_program"},
        {"the program's current selection, copied",
         [&](ModelledDesktop &d) {
             // Same program, same text including the newline: accepted, and clip_len=12 counts it.
             copies(d, QStringLiteral("quick brown\n"), asked);
             d.primary.focused = int(asked);
             d.primary.selectInOtherApp(QStringLiteral("quick brown\n"), int(asked));
         },
         QStringLiteral("quick brown\n"),
         "clip_path frontApp=org.example.mail clip_len=12 clip_trimmed_empty=false clip_has_newline=true "
         "clip_trailing_newline=true"},
        {"the same, where the clipboard cannot tell programs apart",
         [&](ModelledDesktop &d) { d.selects(QStringLiteral("quick brown")); }, QStringLiteral("quick brown"),
         "clip_path frontApp=org.example.mail clip_len=11 clip_trimmed_empty=false clip_has_newline=false "
         "clip_trailing_newline=false"},
        {"the tree's selection: no copy",
         [&](ModelledDesktop &d) {
             // A non-empty tree selection ends detection before any copy, so the hook installed by
             // copies never runs.
             d.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, "quick");
             copies(d, line, asked);
         },
         QStringLiteral("quick"),
         "ax_path frontApp=org.example.mail ax_len=5 ax_trimmed_empty=false ax_has_newline=false "
         "ax_trailing_newline=false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        // Every row starts from an empty tree selection, so detection falls through to the probe
        // unless the row sets one, over an image-and-text clipboard that must come back whole.
        d.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, "");
        d.clipboard.focused = asked;
        d.clipboard.copyFromOtherApp(imageAndText);
        c.build(d);
        EXPECT_EQ(d.selectedText(), c.expected);
        // Guards the call to last(), which needs a non-empty list.
        ASSERT_FALSE(ModelledDesktop::detectLines().isEmpty());
        EXPECT_EQ(ModelledDesktop::detectLines().last(), QStringLiteral("[mode-detect] ") + c.lastLine);
        EXPECT_EQ(d.clipboard.contents(), imageAndText) << "the user's clipboard comes back";
    }
}

// Without a PRIMARY selection to check a copy against, no copy could count: the copy key is
// not sent at all, and the clipboard is not touched.
TEST(SelectedText, WithoutAPrimarySelectionToCheckNoCopyProbeIsSent)
{
    ModelledDesktop d;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.copyGives(QStringLiteral("the current line"));
    // A service built with these five dependencies alone has no PRIMARY to check against; the
    // logged reason is no_primary_selection, not no_current_primary.
    AccessibilityService service({d.tree, d.clipboard, d.keys, d.settingsPane, d.clock});
    auto task = start([&service](CancellationToken token) { return service.getSelectedText(token); });
    EXPECT_EQ(finish(task).take(), std::nullopt);
    EXPECT_TRUE(d.keys.sent.empty());
    EXPECT_EQ(d.clipboard.writesByUs, 0);
    EXPECT_FALSE(service.isWatchingForALateCopy());
    ASSERT_FALSE(ModelledDesktop::detectLines().isEmpty());
    EXPECT_EQ(ModelledDesktop::detectLines().last(),
              "[mode-detect] clip_path frontApp=org.example.mail clip_probe=skipped reason=no_primary_selection");
}

// Passing " ax_len=3 " with spaces on both sides keeps a longer number such as 30 from matching.
TEST(SelectedText, LengthsCountUserPerceivedCharacters)
{
    ModelledDesktop d;
    // "é" as e + combining accent, a flag and a family emoji: 3 characters, 17 UTF-16 units.
    const QString text = QStringLiteral("e\u0301\U0001F1EB\U0001F1F7\U0001F468\u200D\U0001F469\u200D\U0001F467");
    d.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::selectedText, text);
    EXPECT_EQ(d.selectedText(), text);
    ASSERT_EQ(d.detectLines().size(), 1);
    EXPECT_TRUE(d.detectLines().first().contains(" ax_len=3 ")) << d.detectLines().first().toStdString();
}

// Every format of the user's clipboard, image included, is back after the probe read the copied
// text.
TEST(SelectedText, CopyProbePutsBackEveryFormatTheClipboardHeld)
{
    ModelledDesktop d;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.selects(QStringLiteral("the selection"));

    EXPECT_EQ(d.selectedText(), QStringLiteral("the selection"));
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
}

// An empty clipboard stays empty after the probe rather than keeping the copied text.
TEST(SelectedText, CopyProbeLeavesAnEmptyClipboardEmpty)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.selects(QStringLiteral("the selection"));

    EXPECT_EQ(d.selectedText(), QStringLiteral("the selection"));
    EXPECT_TRUE(d.clipboard.contents().isEmpty());
}

// The copy is sent but never arrives: one poll short of copyWait the task still runs, and the next
// poll ends it with no text. Nothing was copied, so nothing is written back (writesByUs stays 0).
TEST(SelectedText, IgnoredCopyWaitsItsBoundAndLeavesTheClipboardUntouched)
{
    ModelledDesktop d;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.holdsPrimary(QStringLiteral("the selection"));

    const auto started = d.clock.monotonicNow();
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    d.clock.advance(AccessibilityService::copyWait - AccessibilityService::copyPollInterval);
    EXPECT_FALSE(task.isFinished()) << "gave up before the bound";
    d.clock.advance(AccessibilityService::copyPollInterval);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(task.outcome().get(), std::nullopt);
    EXPECT_GE(d.clock.monotonicNow() - started, AccessibilityService::copyWait);
    EXPECT_EQ(d.clipboard.writesByUs, 0);
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
}

// Clearing the hook keeps the copy from landing when the key is sent; it lands 200 ms later and is
// picked up at the next poll.
TEST(SelectedText, CopyThatArrivesLateInTheWaitIsStillSeen)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.selects(QStringLiteral("slow app"));
    d.keys.onSend = {};
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    d.clock.advance(std::chrono::milliseconds(200));
    d.clipboard.copyFromOtherApp(ClipboardContents::plainText(QStringLiteral("slow app")));
    d.clock.advance(AccessibilityService::copyPollInterval);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(task.outcome().get(), QStringLiteral("slow app"));
}

// settle lets the task reach its polling wait; after cancel, the next poll tick ends the task with
// a cancellation.
TEST(SelectedText, CancelledWhileWaitingForTheCopy)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.holdsPrimary(QStringLiteral("the selection"));
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    settle();
    task.cancel();
    d.clock.advance(AccessibilityService::copyPollInterval);
    ASSERT_TRUE(task.isFinished());
    EXPECT_TRUE(isCancellation(task.outcome().error()));
}

// The probe reads the clipboard before sending the copy key; holding that read while the task is
// cancelled shows that the key is never sent, the clipboard is untouched and no late-copy watch
// begins.
TEST(SelectedText, CancelledWhileTheClipboardIsReadSendsNoCopy)
{
    ModelledDesktop d;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.holdsPrimary(QStringLiteral("the selection"));
    d.clipboard.answersLater = true;
    auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
    settle();
    ASSERT_EQ(d.clipboard.waitingReads(), 1);
    task.cancel();
    d.clipboard.answerReads();
    EXPECT_TRUE(isCancellation(finish(task).error()));
    EXPECT_TRUE(d.keys.sent.empty());
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
    EXPECT_FALSE(d.service.isWatchingForALateCopy());
}

// After the probe gives up at copyWait, a copy that arrives within lateCopyWatch more is taken as
// the probe's and the user's clipboard is put back; one arriving later stays. A cancelled probe
// still watches.
TEST(SelectedText, CopyThatComesAfterTheProbeGaveUpIsPutBack)
{
    // Where the clipboard tells programs apart: the one asked to copy, and another.
    constexpr Clipboard::ProgramId asked = 7;
    struct Case {
        const char *name;
        Clock::Duration copyAfter; // from the copy shortcut
        bool cancelled;            // the session ended while the probe waited
        std::optional<Clipboard::ProgramId> copiedBy;
        bool putBack;
    };
    const Case cases[] = {
        {"busy application, 400 ms", std::chrono::milliseconds(400), false, std::nullopt, true},
        {"near the end of the watch", AccessibilityService::copyWait + AccessibilityService::lateCopyWatch
                                          - std::chrono::milliseconds(10), false, std::nullopt, true},
        {"session cancelled while waiting", std::chrono::milliseconds(400), true, std::nullopt, true},
        {"a copy after the watch is the user's", AccessibilityService::copyWait + AccessibilityService::lateCopyWatch
                                                     + std::chrono::milliseconds(10), false, std::nullopt, false},
        {"the program asked, told apart", std::chrono::milliseconds(400), false, asked, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.focusOn(Element::create(AccessibilityRole::textField));
        d.holdsPrimary(QStringLiteral("late selection"));
        // Only the row with a copier sets the focus, so the clipboard can tell the asked program
        // apart from others.
        if (c.copiedBy)
            d.clipboard.focused = asked;
        const auto sent = d.clock.monotonicNow();
        auto task = start([&d](CancellationToken token) { return d.service.getSelectedText(token); });
        if (c.cancelled) {
            settle();
            task.cancel();
        }
        d.clock.advance(AccessibilityService::copyWait);
        ASSERT_TRUE(task.isFinished());
        if (!c.cancelled)
            EXPECT_EQ(task.outcome().get(), std::nullopt);

        // Moves the clock so the late copy lands at the row's copyAfter, counted from just before
        // the probe started.
        d.clock.advance(c.copyAfter - (d.clock.monotonicNow() - sent));
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("late selection"), c.copiedBy);
        settle();
        EXPECT_EQ(d.clipboard.contents(), c.putBack ? imageAndText : ClipboardContents::plainText("late selection"));
        // Only the first copy was the probe's: the next one is the user's.
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("user's own"), c.copiedBy);
        settle();
        EXPECT_EQ(d.clipboard.text(), QStringLiteral("user's own"));
        EXPECT_FALSE(d.service.isWatchingForALateCopy());
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

// A copy by another program during the watch stays, and the watch goes on; when the asked
// program's late copy comes, it is that newer copy, not the original, that is put back. If the
// owner quits, the clipboard is left empty.
TEST(SelectedText, AnotherProgramsCopyDuringTheWatchIsWhatComesBackOverTheLateCopy)
{
    // Where the clipboard tells programs apart: the one asked to copy, and others.
    constexpr Clipboard::ProgramId asked = 7;
    constexpr Clipboard::ProgramId another = 9;
    constexpr Clipboard::ProgramId nobody = 0;
    const ClipboardContents copiedElsewhere{{{"text/plain", "copied elsewhere"}, {"text/html", "<i>elsewhere</i>"}}};
    struct Case {
        const char *name;
        // The copies (or emptying) by other programs, each read of it answered at once
        // unless the reads are held until the asked program has answered.
        std::vector<std::pair<ClipboardContents, Clipboard::ProgramId>> meanwhile;
        bool readsHeld;
        ClipboardContents expected;
    };
    const Case cases[] = {
        {"another program copies", {{copiedElsewhere, another}}, false, copiedElsewhere},
        {"two copies, the newest comes back",
         {{ClipboardContents::plainText("older"), another}, {copiedElsewhere, another}}, false, copiedElsewhere},
        {"its owner quits: empty", {{{}, nobody}}, false, {}},
        {"the late copy comes while the newer one is read", {{copiedElsewhere, another}}, true, copiedElsewhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.focusOn(Element::create(AccessibilityRole::textField));
        d.holdsPrimary(QStringLiteral("late selection"));
        d.clipboard.focused = asked;
        EXPECT_EQ(d.selectedText(), std::nullopt);
        ASSERT_TRUE(d.service.isWatchingForALateCopy());

        // With reads held, the service cannot yet read the other program's copy when the late copy
        // arrives.
        d.clipboard.answersLater = c.readsHeld;
        for (const auto &[contents, by] : c.meanwhile) {
            d.clock.advance(std::chrono::milliseconds(500));
            d.clipboard.copyFromOtherApp(contents, by);
            settle();
            EXPECT_EQ(d.clipboard.contents(), contents) << "the user's copy stays";
            EXPECT_TRUE(d.service.isWatchingForALateCopy()) << "the asked program may still answer";
        }
        d.clock.advance(std::chrono::seconds(2));
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("late selection"), asked);
        settle();
        // Until the held reads are answered, the late copy stays visible; once they are answered,
        // the newer copy replaces it.
        if (c.readsHeld) {
            EXPECT_EQ(d.clipboard.text(), QStringLiteral("late selection"));
            d.clipboard.answerReads();
            settle();
        }
        EXPECT_EQ(d.clipboard.contents(), c.expected);
        EXPECT_FALSE(d.service.isWatchingForALateCopy());
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

TEST(SelectedText, AnotherProgramsCopyAfterTheWatchOrWhileTheServiceGoesStays)
{
    constexpr Clipboard::ProgramId asked = 7;
    constexpr Clipboard::ProgramId another = 9;
    struct Case {
        const char *name;
        bool serviceGoes;
    };
    for (const Case c : {Case{"the watch ends", false}, Case{"the service goes while the copy is read", true}}) {
        SCOPED_TRACE(c.name);
        ModelledDesktop d;
        d.clipboard.copyFromOtherApp(imageAndText);
        d.focusOn(Element::create(AccessibilityRole::textField));
        d.clipboard.focused = asked;
        d.holdsPrimary(QStringLiteral("late selection"));
        // Kept in an optional so the service can be destroyed partway through the case.
        std::optional<AccessibilityService> service;
        service.emplace(AccessibilityService::Dependencies{d.tree, d.clipboard, d.keys, d.settingsPane, d.clock, {},
                                                           AccessibilityService::copyWait, nullptr, &d.primary});
        auto probe = start([&service](CancellationToken token) { return service->getSelectedText(token); });
        d.clock.advance(AccessibilityService::copyWait);
        ASSERT_TRUE(probe.isFinished());

        // The service's read of the other program's copy is held, so it is still pending when the
        // watch ends or the service is destroyed.
        d.clipboard.answersLater = true;
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("copied elsewhere"), another);
        settle();
        if (c.serviceGoes)
            service.reset();
        else
            d.clock.advance(AccessibilityService::lateCopyWatch);
        // Answers that come after the watch or the service has gone must not write anything back:
        // the user's next copy stays and no timer is left.
        d.clipboard.answerReads();
        settle();
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("user's own"), asked);
        settle();
        EXPECT_EQ(d.clipboard.text(), QStringLiteral("user's own"));
        EXPECT_EQ(d.clock.pendingTimers(), 0);
    }
}

TEST(SelectedText, LateCopyWhileAPasteWaitsLeavesTheDictationForTheTarget)
{
    ModelledDesktop d;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.holdsPrimary(QStringLiteral("late selection"));
    EXPECT_EQ(d.selectedText(), std::nullopt);
    ASSERT_TRUE(d.service.isWatchingForALateCopy());

    // The paste starts while the late-copy watch from the probe is still running.
    auto paste = start([&d](CancellationToken token) { return d.service.insertText("Dear Bob", token); });
    settle();
    // The busy application takes the copy shortcut first, then the paste.
    d.clipboard.copyFromOtherApp(ClipboardContents::plainText("late selection"));
    // The late copy does not displace the dictation: the target still reads "Dear Bob".
    EXPECT_EQ(d.clipboard.pasteIntoOtherApp(), QStringLiteral("Dear Bob"));
    d.clock.advance(AccessibilityService::copyPollInterval);
    EXPECT_TRUE(finish(paste).get());
    // Once the paste settles, the user's original clipboard comes back and no restore is left
    // waiting.
    d.clock.advance(AccessibilityService::pasteSettle);
    EXPECT_EQ(d.clipboard.contents(), imageAndText);
    EXPECT_FALSE(d.service.isRestorePending());
}

// The words reported unread are put on the clipboard again over the probed program's late
// copy: they still go to the user's next paste, in whichever program it is.
TEST(SelectedText, LateCopyAfterAnUnreadPasteLeavesTheWordsForTheUsersNextPasteAnywhere)
{
    // The clipboard tells readers apart and program 7 is focused, so a paste that no one reads is
    // reported unread (paste returns false).
    ModelledDesktop d;
    d.clipboard.tellsReadersApart = true;
    d.clipboard.focused = 7;
    d.clipboard.copyFromOtherApp(imageAndText);
    d.focusOn(Element::create(AccessibilityRole::textField));
    d.holdsPrimary(QStringLiteral("late selection"));
    EXPECT_EQ(d.selectedText(), std::nullopt);
    ASSERT_TRUE(d.service.isWatchingForALateCopy());
    EXPECT_FALSE(d.paste(QStringLiteral("Dear Bob")));
    int told = 0;
    d.service.onLateRead([&] { ++told; });

    // The late copy by the probed program ends the watch, and a restore stays pending because the
    // unread words still wait.
    d.clipboard.copyFromOtherApp(ClipboardContents::plainText("late selection"), 7);
    settle();
    EXPECT_FALSE(d.service.isWatchingForALateCopy());
    EXPECT_TRUE(d.service.isRestorePending());
    // The user moves to program 8 and pastes there: the words are put back over the late copy, and
    // the late read is reported exactly once.
    d.clipboard.focusLeaves();
    d.clipboard.focused = 8;
    d.clipboard.userPastes();
    EXPECT_EQ(d.clipboard.pasteWhereTheFocusIsNow(), QStringLiteral("Dear Bob"));
    EXPECT_EQ(told, 1);
}
