// The session driver's keys, hints and messages: Shift steps the language once per press
// and only while the user speaks, the hints follow the activation schedule and the level,
// and messages go after their time unless a press or Esc comes first.
#include "SessionDriverFixture.h"

#include "support/Printers.h"

#include <limits>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class OrchestratorKeysTest : public SessionDriverTest {
protected:
    void SetUp() override { driver->start(); }

    void tapShift(PhysicalKey key = PhysicalKey::leftShift)
    {
        keyboard->tap(key);
        settle();
    }
    QString sessionLanguage() const { return appState.sessionOutputLanguage().rawValue; }
};

} // namespace

// The built-in cycle is auto, zh-Hans, en, yue-Hant.
TEST_F(OrchestratorKeysTest, EachPressOfShiftStepsTheSessionAndStoredLanguageOnceAndWraps)
{
    resolution.hold();
    pressHotkey();
    ASSERT_EQ(sessionLanguage(), "auto");

    keyboard->press(PhysicalKey::leftShift);
    settle();
    EXPECT_EQ(sessionLanguage(), "zh-Hans");
    EXPECT_EQ(appState.outputLanguage().rawValue, "zh-Hans");
    EXPECT_EQ(store.string("outputLanguage"), QStringLiteral("zh-Hans"));
    EXPECT_TRUE(appState.hasUsedBubbleShiftLanguageSwitch());
    keyboard->press(PhysicalKey::rightShift); // the second Shift while the first is held
    keyboard->release(PhysicalKey::rightShift);
    keyboard->release(PhysicalKey::leftShift);
    settle();
    EXPECT_EQ(sessionLanguage(), "zh-Hans") << "held Shift steps once";

    QStringList steps;
    for (int i = 0; i < 3; ++i) {
        tapShift();
        steps << sessionLanguage();
    }
    EXPECT_EQ(steps, (QStringList{"en", "yue-Hant", "auto"}));
    EXPECT_FALSE(driver->pendingLanguageOverride()) << "Rire Mode is off";
}

TEST_F(OrchestratorKeysTest, ShiftStepsOnlyWhileTheUserSpeaks)
{
    polish.hold();
    pressHotkey();
    releaseHotkey();
    ASSERT_EQ(appState.currentMode(), VoiceMode::processing);
    tapShift();
    EXPECT_EQ(sessionLanguage(), "auto");
    EXPECT_FALSE(appState.hasUsedBubbleShiftLanguageSwitch());
}

TEST_F(OrchestratorKeysTest, InRireModeShiftAlsoSetsTheTurnsLanguageOverride)
{
    appState.setDiraModeEnabled(true);
    pressHotkey();
    tapShift();
    ASSERT_TRUE(driver->pendingLanguageOverride());
    EXPECT_EQ(driver->pendingLanguageOverride()->rawValue, "zh-Hans");
    releaseHotkey();
    EXPECT_FALSE(driver->pendingLanguageOverride()) << "cleared with the session";
    pressHotkey();
    EXPECT_EQ(sessionLanguage(), "zh-Hans") << "the next session starts in the chosen language";
}

// Hints show at activations 1-4, 6, 8, 10, 15, 20, 25, 30, once onboarding is done; the
// Shift hint only for a dictation and until Shift has been used.
TEST_F(OrchestratorKeysTest, TheShiftHintFollowsTheActivationScheduleAndTheKind)
{
    appState.setOnboardingCompleted(true);
    struct Case {
        qint64 countBefore;
        bool command;
        bool shiftUsed;
        bool hint;
    };
    for (const Case &c : {Case{0, false, false, true}, Case{4, false, false, false}, Case{5, false, false, true},
                          Case{30, false, false, false}, Case{0, true, false, false}, Case{0, false, true, false}}) {
        SCOPED_TRACE(c.countBefore);
        appState.setBubbleActivationCount(c.countBefore);
        appState.setHasUsedBubbleShiftLanguageSwitch(c.shiftUsed);
        focusedApp->selection = c.command ? std::optional<QString>("some text") : std::nullopt;
        resolution.hold();
        pressHotkey();
        EXPECT_EQ(appState.bubbleActivationCount(), c.countBefore + 1);
        EXPECT_EQ(appState.bubbleRightHint().has_value(), c.hint);
        if (c.hint) {
            tapShift();
            EXPECT_FALSE(appState.bubbleRightHint()) << "using Shift takes its hint away";
        }
        resolution.open();
        releaseHotkey();
    }
}

// A stored count already at the top of the range (a damaged or hostile preferences file)
// stays there: the press neither overflows it nor shows the hints.
TEST_F(OrchestratorKeysTest, AnActivationCountAtTheTopOfTheRangeDoesNotOverflow)
{
    appState.setOnboardingCompleted(true);
    appState.setBubbleActivationCount(std::numeric_limits<qint64>::max());
    pressHotkey();
    EXPECT_EQ(appState.bubbleActivationCount(), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(appState.bubbleRightHint());
    releaseHotkey();
}

// The Esc hint: shown when the user is quiet at 1.8 s after the press, gone when the level
// reaches 0.04, never shown when the user is speaking at that moment, gone at the release.
TEST_F(OrchestratorKeysTest, TheEscapeHintAppearsAfterSilenceAndGoesWithSpeech)
{
    appState.setOnboardingCompleted(true);
    resolution.hold();
    polish.hold();
    pressHotkey();
    advance(1.7);
    EXPECT_FALSE(appState.bubbleLeftHint());
    advance(0.1);
    EXPECT_EQ(appState.bubbleLeftHint(), BubbleSideHint::escStop);
    appState.setAudioLevel(0.039f);
    EXPECT_EQ(appState.bubbleLeftHint(), BubbleSideHint::escStop);
    appState.setAudioLevel(0.04f);
    EXPECT_FALSE(appState.bubbleLeftHint());
    releaseHotkey();
    resolution.open();
    polish.open();
    settle();

    pressHotkey();
    appState.setAudioLevel(0.3f);
    advance(1.8);
    appState.setAudioLevel(0.0f);
    advance(5);
    EXPECT_FALSE(appState.bubbleLeftHint()) << "speaking at 1.8 s: no hint this session";
    EXPECT_EQ(appState.bubbleRightHint(), BubbleSideHint::shiftSwitchLanguage);
    releaseHotkey();
    EXPECT_FALSE(appState.bubbleRightHint()) << "the release takes the hints away";
}

TEST_F(OrchestratorKeysTest, MessagesGoAfterTheirTimeAndASecondOneRestartsIt)
{
    driver->showError("first");
    advance(2);
    driver->showError("second");
    advance(2);
    EXPECT_EQ(appState.errorMessage(), QStringLiteral("second"));
    advance(0.5);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_FALSE(appState.errorMessage());

    driver->showInfo("note", {"try this"});
    EXPECT_EQ(appState.infoSuggestions(), QStringList{"try this"});
    advance(4.9);
    EXPECT_EQ(appState.currentMode(), VoiceMode::info);
    advance(0.1);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_TRUE(appState.infoSuggestions().isEmpty());
}

// Esc while an error is shown cancels at once; the dismissal still pending must not end the
// session that the next press starts.
TEST_F(OrchestratorKeysTest, TheDismissalLeftAfterEscapeDoesNotEndTheNextSession)
{
    resolution.hold();
    pressHotkey();
    driver->failSession("It broke", requests[0].sessionID);
    releaseHotkey();
    tapEscape();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_FALSE(appState.errorMessage());
    ASSERT_TRUE(waitUntil([&] { return !driver->isTearingDown(); }));

    pressHotkey();
    ASSERT_EQ(requests.size(), 2);
    advance(2.5);
    EXPECT_EQ(appState.currentMode(), VoiceMode::connecting);
    ASSERT_TRUE(driver->activeLifecycle());
    EXPECT_EQ(driver->activeLifecycle()->id, requests[1].sessionID);
}
