// The onboarding window as a screen reader meets it, over the real accessibility bus: a user
// who only has the accessible actions (and the keyboard to type an address) goes from the welcome screen through the e-mail
// sign-in, the permissions, the hotkey, the languages and the lessons to the closing
// screen, and on every step every control has a name.
#include "core/HotkeyBinding.h"
#include "fakes/LongLanguageCatalogue.h"
#include "onboarding/OnboardingLanguageSetup.h"

#include "onboarding/OnboardingFixture.h"
#include "onboarding/OnboardingQmlPlugins.h"
#include "support/AccessibilityProbe.h"
#include "support/AlertsHeard.h"
#include "support/BusyButtonHeard.h"
#include "support/ListWalkHeard.h"
#include "support/OrcaSpeech.h"
#include "support/QmlWarnings.h"
#include "support/RealClick.h"
#include "support/RequiredService.h"
#include "support/ScreenSizes.h"
#include "ui/kit/Kit.h"

#include <QInputMethodEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <string>

using namespace Velmo;
using namespace Velmo::Testing;
using ::testing::HasSubstr;

namespace {

class OnboardingAccessibilityTest : public OnboardingFixture {
public:
    OnboardingAccessibilityTest() { Kit::of(engine); }
    ~OnboardingAccessibilityTest() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        // The font engine notes that Quicksand lacks a script's shaping tables when the
        // spoken picker shows a language's own name (the text falls back to another face).
        QStringList messages = warnings.messages().filter(QRegularExpression("^(?!\\s*OpenType support missing for)"));
        for (const QString &line : expectedLog)
            messages.removeAll(line);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }

    void showOnboarding()
    {
        view = showOnboardingView(engine);
        ASSERT_TRUE(view);
    }

    // A signed-in user with both permissions, on the hotkey step, the window on the bus.
    // The caller returns when the test has ended here (HasFatalFailure, IsSkipped).
    void showOnTheHotkeyStep()
    {
        restoreAlicesSession();
        grant(true, true);
        showOnboarding();
        if (!probe.waitUntilOnBus())
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
        ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
    }

    // Once the step shown has settled: its bar offers its buttons, the change has played.
    bool stepShown(OnboardingStep step) const
    {
        return flow->step() == step && view->rootObject()->property("offeredStep").toInt() == flow->currentStep()
            && !findVisible(view->contentItem(), "stepArea")->property("busy").toBool();
    }
    static QQuickItem *findVisible(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findVisible(child, name))
                return found;
        }
        return nullptr;
    }

    void expectNamed(const QString &where)
    {
        settle();
        QStringList lines = probe.unnamedObjects();
        for (QString &line : lines)
            unnamed.append(where + ": " + line);
    }

    // The role and states the probe reads for each object named `name`, one line each.
    std::string statesOf(const QString &name)
    {
        const AccessibilityProbe::Result result = probe.states(name);
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString();
        return result.output.toStdString();
    }

    // The lines of the probe's tree under the dialog named `title`.
    std::string dialogTree(const QString &title)
    {
        const QStringList lines = probe.tree().split('\n');
        const QString heading = QStringLiteral("dialog '%1'").arg(title);
        QStringList inside;
        qsizetype depth = -1;
        for (const QString &line : lines) {
            const qsizetype indent = line.size() - line.trimmed().size();
            if (depth >= 0 && indent <= depth)
                break;
            if (depth >= 0)
                inside.append(line.trimmed());
            else if (line.trimmed().startsWith(heading))
                depth = indent;
        }
        return inside.join('\n').toStdString();
    }

    bool sheetOpen(const char *name) const
    {
        const QObject *sheet = view->rootObject()->findChild<QObject *>(name);
        return sheet && sheet->property("opened").toBool();
    }
    bool hasKeyboard(const QString &name) const
    {
        const QQuickItem *item = findVisible(view->contentItem(), name);
        return item && item->hasActiveFocus();
    }

    // Signed in, everything granted and the key heard: on to the languages.
    void showLanguageStep()
    {
        restoreAlicesSession();
        grant(true, true);
        showOnboarding();
        keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
        keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
        settle();
        flow->advance(flow->currentStep());
        ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));
    }

    void act(const QString &name, const QString &action = QStringLiteral("Press"))
    {
        const AccessibilityProbe::Result result = probe.act(name, action);
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
        settle();
    }

    // Error lines the test provokes on purpose (they reach the same handler as QML's).
    QStringList expectedLog;
    QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
    AccessibilityProbe probe;
    QStringList unnamed;
};

TEST_F(OnboardingAccessibilityTest, FromWelcomeToTheClosingScreenByAccessibleActionsWithEveryControlNamed)
{
    showOnboarding();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");

    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::welcome); }));
    expectNamed("welcome");
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::signIn); }));
    expectNamed("sign-in");

    act("Continue with E-mail");
    expectNamed("e-mail form");
    // Qt's bridge offers no editable-text interface: a screen reader's user moves the focus
    // to the field by its name and types on the keyboard.
    act("E-mail address", "SetFocus");
    for (const char key : QByteArray("alice@example.com"))
        QTest::keyClick(view.get(), key);
    act("Send Sign-In Link");
    ASSERT_TRUE(waitUntil([&] {
        const QQuickItem *send = findVisible(view->contentItem(), "sendButton");
        return send && send->property("text").toString() == "Resend Sign-In Link";
    })) << "the link is sent to the address typed";
    EXPECT_THAT(statesOf("Check your inbox: we sent you a sign-in link."), HasSubstr("notification "))
        << "told as it appears";
    deliverCallback(QUrl("velmo://auth-callback?code=" + authService.magicLinkCode("alice@example.com")));
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::permissions); }));
    expectNamed("permissions");
    EXPECT_THAT(statesOf("Next"), HasSubstr("push button showing\n")) << "greyed out until a permission is granted";
    // Turned on from the keyboard, accessibility reads granted at the next look: its
    // button goes, and the keyboard moves on rather than being lost.
    act("Turn On", "SetFocus");
    accessibilityPane.turnOnFailure.reset();
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(accessibilityPane.turnOnCalls, 1);
    grant(false, true);
    clock.advanceSeconds(1);
    ASSERT_TRUE(waitUntil([&] { return flow->accessibilityGranted(); }));
    settle();
    const QQuickItem *focused = view->activeFocusItem();
    EXPECT_TRUE(focused && focused->isVisible() && focused != view->contentItem())
        << (focused ? focused->metaObject()->className() : "nothing has the keyboard");
    EXPECT_THAT(statesOf("Granted"), HasSubstr("label ")) << "the badge that took the button's place";

    act("Allow");
    EXPECT_EQ(microphone.requests, 1) << "the microphone's request button asks for it";
    grant(true, true);
    clock.advanceSeconds(1);
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
    expectNamed("hotkey");
    // The key chosen reads as chosen before the user changes anything; Next waits for the
    // key to be heard.
    EXPECT_THAT(statesOf("Right Ctrl"), HasSubstr("radio button checked,"));
    EXPECT_THAT(statesOf("Right Super"), HasSubstr("radio button focusable,"));
    EXPECT_THAT(statesOf("Next"), HasSubstr("push button showing\n"));
    keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
    keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));
    expectNamed("languages");

    // Each picker is a dialog named by its title whose rows read as their languages, the
    // chosen one checked; Esc gives the keyboard back to the chip that opened it. The
    // spoken one opens from the keyboard, the output one by a click.
    const auto expectPicker = [&](const char *sheet, const char *chip, const QString &title, const std::string &row) {
        SCOPED_TRACE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(sheet); }));
        expectNamed(sheet);
        const std::string rows = dialogTree(title);
        EXPECT_THAT(rows, HasSubstr(row + " 'English' [checked,"));
        EXPECT_THAT(rows, HasSubstr(row + " 'Japanese' [focusable,"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !sheetOpen(sheet) && hasKeyboard(chip); }));
    };
    act("Add language", "SetFocus");
    QTest::keyClick(view.get(), Qt::Key_Space);
    expectPicker("spokenPicker", "spokenAdd", "Add spoken language", "list item");
    clickAtCentre(view.get(), findVisible(view->contentItem(), "outputAdd"));
    expectPicker("outputPicker", "outputAdd", "Add a language", "check box");

    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::tutorial); }));
    expectNamed("lesson 1");
    act("Next lesson");
    expectNamed("lesson 2");
    act("Next lesson");
    expectNamed("lesson 3");
    act("Continue");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::closing); }));
    expectNamed("closing");

    QSignalSpy finished(view->rootObject(), SIGNAL(finished()));
    act("Open Velmo");
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));

    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
}

// A key the system refuses is explained at once, and a screen reader announces the
// explanation as it appears.
TEST_F(OnboardingAccessibilityTest, ARefusedHotkeyIsAnnouncedAsItsExplanationAppears)
{
    showOnTheHotkeyStep();
    if (HasFatalFailure() || IsSkipped())
        return;

    const QString refusal = QStringLiteral("Another program is using Alt + Space.");
    keyboard->refuseHotKeys = refusal;
    expectedLog = {"Failed to register the Alt + Space hotkey", refusal};
    // Right Ctrl, which is never refused, then Alt + Space again, until the probe hears it.
    const AccessibilityProbe::Result announced = probe.nextAlert([&] {
        clickAtCentre(view.get(), findVisible(view->contentItem(), "preset0"));
        settle();
        clickAtCentre(view.get(), findVisible(view->contentItem(), "preset3"));
        settle();
    });
    EXPECT_TRUE(announced.ok()) << announced.errors.toStdString();
    EXPECT_THAT(announced.output.toStdString(), ::testing::StartsWith("notification '" + refusal.toStdString() + " "));
}

// From step to step a reader hears exactly the alerts of what just happened: a step that
// goes says nothing more as it is destroyed, and a step that comes tells only what it shows.
TEST_F(OnboardingAccessibilityTest, EachStepChangeTellsAReaderOnlyWhatJustHappened)
{
    showOnboarding();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::welcome); }));
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::signIn); }));
    act("Continue with E-mail");
    act("E-mail address", "SetFocus");
    for (const char key : QByteArray("alice@example.com"))
        QTest::keyClick(view.get(), key);

    const QString inbox = QStringLiteral("Check your inbox: we sent you a sign-in link.");
    const QString heard = QStringLiteral("Got it. Your hotkey works.");
    expectToldExactly(probe, *view, {
        {"the link is sent",
         [&] {
             act("Send Sign-In Link");
             EXPECT_TRUE(waitUntil([&] {
                 const QQuickItem *send = findVisible(view->contentItem(), "sendButton");
                 return send && send->property("text").toString() == "Resend Sign-In Link";
             }));
         },
         {inbox}},
        {"the link signs in: on to the permissions",
         [&] {
             deliverCallback(QUrl("velmo://auth-callback?code=" + authService.magicLinkCode("alice@example.com")));
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::permissions); }));
         },
         {}},
        {"a reader moves to the microphone's button", [&] { act("Allow", "SetFocus"); }, {}},
        // Its button goes with the grant: the keyboard goes on to the next step, not first
        // to the control after the button.
        {"both granted: on to the hotkey",
         [&] {
             grant(true, true);
             clock.advanceSeconds(1);
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
         },
         {}},
        {"the key is heard",
         [&] {
             keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
             keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
         },
         {heard}},
        {"Next: on to the languages",
         [&] {
             act("Next");
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));
         },
         {}},
        // No key pressed: the result shows again, and that is no news.
        {"Back: the hotkey step shows its result again",
         [&] {
             act("Back");
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
         },
         {}},
        // Both granted, the step has no control the keyboard could go to: its title is told.
        {"Back: onto the permissions step, all set",
         [&] {
             act("Back");
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::permissions); }));
         },
         {"Enable permissions"}},
        {"Next: on to the hotkey step, which has passed its test",
         [&] {
             act("Next");
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
         },
         {}},
        {"Next: on to the languages again",
         [&] {
             act("Next");
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));
         },
         {}},
        // The save is told as the native language's is on the Writing page.
        {"Next: the languages' save starts",
         [&] {
             answerSaves(SaveAnswer::held);
             act("Next");
             EXPECT_TRUE(waitUntil([&] { return flow->saving(); }));
         },
         {"Saving…"}},
        {"the save is answered: on to the first lesson",
         [&] {
             backend.releaseHeld();
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::tutorial); }));
         },
         {"Saved"}},
    }, FocusHeard::oneNamedStop);
}

// With a catalogue as long as the real one, taller than the pickers, a reader walks each
// picker's rows in the list's order both ways, by Tab and by the arrows; at the limit every
// ticked row of a filtered list stays within reach.
TEST_F(OnboardingAccessibilityTest, EachPickerIsWalkedInTheListsOrderBothWays)
{
    expectedLog << lateKeyNotice;
    backend.route("GET", outputLanguagesPath, [](const HttpRequest &) {
        return HttpResponse::json(200, OutputLanguageConfiguration{"2026-06-01-a", longLanguageCatalogue(), {}}.toJsonData());
    });
    showLanguageStep();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    ASSERT_TRUE(waitUntil([&] { return languages.configuration().languages.size() == 43; }));
    OnboardingLanguageSetup &setup = *flow->languageSetup();

    // The names of the rows the keyboard may stop on, in the model's order.
    const auto rowsOf = [](const QVariantList &rows) {
        QStringList names;
        for (const QVariant &row : rows) {
            if (row.toMap().value("enabled", true).toBool())
                names << row.toMap().value("title").toString();
        }
        return names;
    };
    const struct {
        const char *what;
        const char *sheet;
        const char *opener;
        std::function<void()> setUp;
        std::function<QVariantList()> rows;
    } pickers[] = {
        {"the spoken picker", "spokenPicker", "spokenAdd", [] {}, [&] { return setup.spokenPickerRows(); }},
        {"the output picker", "outputPicker", "outputAdd", [] {}, [&] { return setup.outputPickerRows(); }},
        {"the output picker at its limit, filtered", "outputPicker", "outputAdd",
         [&] {
             for (const QString id : {"is", "fi", "sw", "hi"}) {
                 if (!setup.outputAtLimit() && !setup.selectedOutputLanguageIDs().contains(id))
                     setup.toggleOutputLanguage(id);
             }
             ASSERT_TRUE(setup.outputAtLimit());
             ASSERT_TRUE(setup.selectedOutputLanguageIDs().contains("is"));
             setup.setOutputSearchText("i");
         },
         [&] { return setup.outputPickerRows(); }},
    };
    QStringList faults;
    for (const auto &picker : pickers) {
        SCOPED_TRACE(picker.what);
        picker.setUp();
        QQuickItem *opener = findVisible(view->contentItem(), picker.opener);
        ASSERT_TRUE(opener);
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(picker.sheet); }));
        settle();
        const QStringList rows = rowsOf(picker.rows());
        ASSERT_GT(rows.size(), 3);
        faults += listWalkFaults(probe, *view,
                                 {picker.what, findVisible(view->contentItem(), "pickerSearch"), rows, "Done"});
        QTest::keyClick(view.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !sheetOpen(picker.sheet); }));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// A spoken language picked in its sheet is confirmed as the sheet goes: the keyboard goes
// from the row straight to the language's chip, which reads as chosen, whether the row was
// pressed by a reader's action or from the keyboard. A reader hears nothing of the chip
// that opened the sheet on the way.
TEST_F(OnboardingAccessibilityTest, ASpokenLanguagePickedIsToldAsTheChosenChip)
{
    showLanguageStep();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    OnboardingLanguageSetup &setup = *flow->languageSetup();
    // Rows of languages that have no chip yet, in the picker's order.
    const auto rowsWithoutChip = [&] {
        QStringList chips;
        for (const QVariant &chip : setup.spokenChips())
            chips << chip.toMap().value("id").toString();
        QList<QVariantMap> rows;
        for (const QVariant &row : setup.spokenPickerRows()) {
            if (!chips.contains(row.toMap().value("id").toString()))
                rows << row.toMap();
        }
        return rows;
    };
    const QString section = QStringLiteral("I usually speak in");
    const struct {
        const char *how;
        std::function<void(const QString &title)> pick;
    } picks[] = {
        {"a reader's Press on the row", [&](const QString &title) { act(title); }},
        {"Space on the row",
         [&](const QString &title) {
             act(title, "SetFocus");
             QTest::keyClick(view.get(), Qt::Key_Space);
         }},
    };
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.how);
        act("Add language", "SetFocus");
        QTest::keyClick(view.get(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen("spokenPicker"); }));
        const QList<QVariantMap> rows = rowsWithoutChip();
        ASSERT_FALSE(rows.isEmpty());
        const QString id = rows.front().value("id").toString();
        const QString title = rows.front().value("title").toString();

        const QStringList heard = heardDuring(probe, *view, [&] {
            pick.pick(title);
            EXPECT_TRUE(waitUntil([&] { return !sheetOpen("spokenPicker") && setup.selectedSpokenLanguageID() == id; }));
        });
        // A chip may name the language as its speakers do.
        QString chip;
        for (const QVariant &row : setup.spokenChips()) {
            if (row.toMap().value("id") == id)
                chip = row.toMap().value("title").toString();
        }
        ASSERT_FALSE(chip.isEmpty()) << "the language picked stands among the chips";
        QStringList focus = heard.filter(QRegularExpression("^focus: "));
        // Setting the focus on the row is the user's own move, not the pick's.
        focus.removeAll("focus: list item '" + title + "' '" + rows.front().value("subtitle").toString() + "'");
        EXPECT_EQ(focus, QStringList{"focus: radio button '" + chip + "' '" + section + "'"});
        EXPECT_TRUE(hasKeyboard("spokenChip_" + id));
        EXPECT_THAT(statesOf(chip), HasSubstr("radio button checked,focused"));
    }
}

// Next saves the languages: busy, it keeps the keyboard, the save is told as it goes, its
// failure too. (After a failure Next goes on without the save: the banner offers Retry.)
TEST_F(OnboardingAccessibilityTest, NextKeepsTheKeyboardWhileItSaves)
{
    expectedLog = {"Onboarding language save failed (profile saved, output languages failed)"};
    showLanguageStep();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    const BusySave save{
        "the language step's Next",
        findVisible(view->contentItem(), "nextButton"),
        [&](bool saves) {
            if (saves) {
                answerSaves(SaveAnswer::held);
                return;
            }
            HttpResponse failure = HttpResponse::json(500, R"({"error":"internal_error"})");
            failure.hold = true;
            backend.script("POST", outputLanguagesPath, {failure});
        },
        [&] { backend.releaseHeld(); },
        [&] { return int(savesSent().size()); },
        [&] {
            const QQuickItem *banner = findVisible(view->contentItem(), "saveError");
            return banner ? banner->property("message").toString() : QString();
        },
        nullptr,
    };
    const QStringList faults = busyDefaultButtonFaults(probe, *view, save);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// Every lesson leaves the keyboard on the practice editor, and a reader has nothing else
// there to learn the lesson from: the editor says which lesson it is and what to do, once
// as the lesson is shown (by the focus when the keyboard comes to it, by an alert when the
// lesson changes under it); the closing screen's button says the closing words.
TEST_F(OnboardingAccessibilityTest, EachLessonTellsAReaderWhatToDoOnceAsItIsShown)
{
    showOnTheHotkeyStep();
    if (HasFatalFailure() || IsSkipped())
        return;
    keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
    keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));

    // What is told of the lessons and the closing screen: what the keyboard comes to, and
    // any alert that speaks of a lesson (the language save says its own words meanwhile).
    const auto toldOfLessons = [&](const std::function<void()> &transition) {
        QStringList told;
        for (const QString &line : heardDuring(probe, *view, transition)) {
            if (line.startsWith("focus: ") || line.contains("Lesson"))
                told << line;
        }
        return told;
    };
    const QString lesson1 = "Lesson 1 · Dictate: Speak, and it is written";
    const QString lesson1Steps = "Hold Right Ctrl, say a sentence or two, then release it. Velmo leaves out filler "
                                 "words and fixes the punctuation for you.";
    const QString lesson2 = "Lesson 2 · Switch language: Write in another language";
    const QString lesson2Steps = "Hold Right Ctrl and speak; while you hold it, tap Shift to change the output "
                                 "language. Shift steps through the languages you chose.";
    const QString lesson3 = "Lesson 3 · Edit by voice: Rewrite selected text";
    const QString lesson3Steps = "Select text in the box, then hold Right Ctrl and say what to change. Try saying: "
                                 "make it more formal. Velmo rewrites the selection and puts the result in its place.";

    EXPECT_EQ(toldOfLessons([&] {
                  act("Next");
                  ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::tutorial); }));
                  clock.advance(OnboardingPractice::stepFocusDelay);
                  settle();
              }),
              QStringList{"focus: text '" + lesson1 + "' '" + lesson1Steps + "'"});

    // From the keyboard: Tab to "Next lesson", Space; the keyboard comes back to the editor.
    for (int presses = 0; presses < 5 && !hasKeyboard("lessonButton"); ++presses) {
        const QQuickItem *before = view->activeFocusItem();
        QTest::keyClick(view.get(), Qt::Key_Tab);
        EXPECT_TRUE(waitUntil([&] { return view->activeFocusItem() != before; }));
    }
    ASSERT_TRUE(hasKeyboard("lessonButton"));
    EXPECT_EQ(toldOfLessons([&] {
                  // The bridge hands a key to the screen reader's registry first: the press
                  // arrives a moment later.
                  QTest::keyClick(view.get(), Qt::Key_Space);
                  ASSERT_TRUE(waitUntil([&] { return flow->practice()->lesson() == 1; }));
                  clock.advance(OnboardingPractice::lessonFocusDelay);
                  settle();
              }),
              QStringList{"focus: text '" + lesson2 + "' '" + lesson2Steps + "'"});
    ASSERT_TRUE(hasKeyboard("practiceEditor"));

    // A reader's Press on the lesson buttons leaves the keyboard on the editor: the lesson
    // that comes is told, once.
    const struct {
        const char *button;
        QString told;
    } presses[] = {
        {"Previous lesson", "alert: " + lesson1 + ". " + lesson1Steps},
        {"Next lesson", "alert: " + lesson2 + ". " + lesson2Steps},
        {"Next lesson", "alert: " + lesson3 + ". " + lesson3Steps},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.told.toStdString());
        EXPECT_EQ(toldOfLessons([&] {
                      act(press.button);
                      clock.advance(OnboardingPractice::lessonFocusDelay);
                      settle();
                  }),
                  QStringList{press.told});
        EXPECT_TRUE(hasKeyboard("practiceEditor"));
    }

    EXPECT_EQ(toldOfLessons([&] {
                  act("Continue");
                  ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::closing); }));
              }),
              QStringList{"focus: push button 'Open Velmo' 'You're set. Hold Right Ctrl in any app. Velmo will write.'"});
}

// Each screen its own test, with its own Orca, as a test's time allows on a busy machine.
class OnboardingOrcaTest : public OnboardingAccessibilityTest, public ::testing::WithParamInterface<Screen> {};

// What the window tells, Orca says, once: the answers of the hotkey check, the sign-in link
// sent, the languages' save and its failure, the title of each step the keyboard comes to,
// a field with its words (not its placeholder), and each lesson the practice changes to.
TEST_P(OnboardingOrcaTest, OrcaSaysWhatTheWindowTells)
{
    OrcaSpeech orca;
    VELMO_REQUIRE_NONE_MISSING(orca.missing());
    showOnboarding();
    view->resize(GetParam().size);
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    // Orca follows the keyboard in the active window only, as the user's window is.
    view->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == view.get(); }));
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::welcome); }));
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::signIn); }));
    act("Continue with E-mail");
    act("E-mail address", "SetFocus");
    // Entered as an input method commits it: the bridge hands each key to the reader
    // first, which, busy with its debug output, answers keys typed at a test's pace too
    // late for Qt.
    QInputMethodEvent entered;
    entered.setCommitString(QStringLiteral("alice@example.com"));
    QCoreApplication::sendEvent(findVisible(view->contentItem(), "emailField"), &entered);
    settle();
    // As Tab and Shift+Tab move it.
    const auto focus = [&](const char *name) {
        findVisible(view->contentItem(), name)->forceActiveFocus(Qt::TabFocusReason);
        settle();
    };
    const QString refusal = QStringLiteral("Another program is using Alt + Space.");
    expectedLog = {"Failed to register the Alt + Space hotkey", refusal,
                   "Onboarding language save failed (profile saved, output languages failed)"};

    expectSpokenOnce(orca, {
        {"on to the Send button", [&] { focus("sendButton"); }, {"Send Sign-In Link"}, {}},
        {"back to the filled address field", [&] { focus("emailField"); },
         {"alice@example.com"},
         {"you@example.com"}},
        {"the link is sent", [&] { act("Send Sign-In Link"); }, {"Check your inbox: we sent you a sign-in link."}, {}},
        {"the link signs in: on to the permissions",
         [&] {
             deliverCallback(QUrl("velmo://auth-callback?code=" + authService.magicLinkCode("alice@example.com")));
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::permissions); }));
         },
         {"Enable permissions"},
         {"layered pane"}},
        {"both granted: on to the hotkey",
         [&] {
             grant(true, true);
             clock.advanceSeconds(1);
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
         },
         {"Choose your hotkey"},
         {"layered pane"}},
        {"a key the desktop refuses",
         [&] {
             keyboard->refuseHotKeys = refusal;
             clickAtCentre(view.get(), findVisible(view->contentItem(), "preset3"));
         },
         {refusal},
         {}},
        {"the first key again, and it is heard",
         [&] {
             keyboard->refuseHotKeys.reset();
             clickAtCentre(view.get(), findVisible(view->contentItem(), "preset0"));
             settle();
             keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
             keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
         },
         {"Got it. Your hotkey works."},
         {}},
        {"Next: on to the languages",
         [&] {
             act("Next");
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));
         },
         {"Set your languages"},
         {}},
        {"Next: the languages' save fails",
         [&] {
             backend.script("POST", outputLanguagesPath, {HttpResponse::json(500, R"({"error":"internal_error"})")});
             act("Next");
         },
         {"Saving…", "Your languages were not saved"},
         {}},
        {"Retry: the save starts",
         [&] {
             answerSaves(SaveAnswer::held);
             act("Retry");
             EXPECT_TRUE(waitUntil([&] { return flow->saving(); }));
         },
         // The keyboard lands on Next, which says that a press does nothing while it saves.
         {"Next push button grayed", "Saving…"},
         {}},
        {"the save goes through", [&] { backend.releaseHeld(); }, {"Saved"}, {}},
        // Every lesson leaves the keyboard on the practice editor, which is named by the lesson.
        {"on to the first lesson: its editor takes the keyboard",
         [&] {
             EXPECT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::tutorial); }));
             clock.advance(OnboardingPractice::stepFocusDelay);
             EXPECT_TRUE(waitUntil([&] { return hasKeyboard("practiceEditor"); }));
         },
         {},
         {}},
        {"a reader's Press on Next lesson, the keyboard kept on the editor",
         [&] {
             act("Next lesson");
             clock.advance(OnboardingPractice::lessonFocusDelay);
         },
         {"Lesson 2 · Switch language: Write in another language"},
         {}},
        // A user quicker than Orca: the keyboard leaves the editor and comes back to it, made
        // anew for the lesson, while Orca still reads the last lesson's change. Orca drops the
        // keyboard's stop on the button (a newer focus follows it), and still hears the editor.
        {"Next lesson, then at once the keyboard to Previous lesson and a Press on it",
         [&] {
             act("Next lesson");
             focus("backButton");
             act("Previous lesson");
             clock.advance(OnboardingPractice::lessonFocusDelay);
         },
         {"Lesson 2 · Switch language: Write in another language text", "Hold Right Ctrl and speak; while you hold it"},
         {}},
    });
}

// 860 x 600 and a full-HD screen at 200 % (960 x 540) take the window's height; on 1366 x 768
// it keeps its own size.
const Screen screens[] = {
    {"At860x600", QSize(740, 600)},
    {"At1366x768", QSize(740, 700)},
    {"AtFullHdAt200Percent", QSize(740, 540)},
};
INSTANTIATE_TEST_SUITE_P(Screens, OnboardingOrcaTest, ::testing::ValuesIn(screens), screenTestName);

} // namespace
