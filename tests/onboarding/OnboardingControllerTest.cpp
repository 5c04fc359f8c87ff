// The onboarding flow's rules: where a user starts, what Back and Next do on each step and
// that a late tap moves nothing, the permissions step moving on by itself (whatever the
// order of the grants), the hotkey test with its hint and its failure, the window helpers
// and the hand-off to the shell. All delays run on the manual clock.
#include "core/HotkeyBinding.h"
#include "onboarding/OnboardingHotkeyCheck.h"

#include "onboarding/OnboardingFixture.h"

#include <QSignalSpy>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Step = OnboardingStep;

class OnboardingControllerTest : public OnboardingFixture {
public:
    // A signed-in user with the view shown on `step`, arrived at by the flow's own moves.
    OnboardingController &signedInFlowOn(Step step, bool microphoneGranted = true, bool accessibilityGranted = true)
    {
        if (!auth->isAuthenticated())
            restoreAlicesSession();
        grant(microphoneGranted, accessibilityGranted);
        OnboardingController &controller = makeFlow();
        controller.viewAppeared();
        while (controller.step() < step) {
            const int before = controller.currentStep();
            if (controller.step() == Step::hotkey)
                pressHotkey(HotkeyMode::fn);
            controller.advance(before);
        }
        return controller;
    }

    void pressHotkey(HotkeyMode mode)
    {
        const HotkeyBinding binding = hotkeyBinding(mode);
        keyboard->press(binding.key);
        settle();
        keyboard->release(binding.key);
        settle();
    }
};

TEST_F(OnboardingControllerTest, StartsWhereTheUserLeftOffAndNeverMovesBack)
{
    struct Case {
        bool signedIn;
        bool microphone;
        bool accessibility;
        Step target;
    };
    const Case cases[] = {
        {false, false, false, Step::welcome}, {false, true, false, Step::signIn},
        {false, false, true, Step::signIn},   {false, true, true, Step::signIn},
        {true, false, false, Step::permissions}, {true, true, false, Step::permissions},
        {true, false, true, Step::permissions},  {true, true, true, Step::hotkey},
    };
    for (const Case &c : cases) {
        if (c.signedIn && !auth->isAuthenticated())
            restoreAlicesSession();
        ASSERT_EQ(auth->isAuthenticated(), c.signedIn);
        grant(c.microphone, c.accessibility);
        for (int current = 0; current < onboardingStepCount; ++current) {
            OnboardingController &controller = makeFlow();
            controller.refreshPermissions();
            placeAt(controller, onboardingStepAt(current));
            controller.applyStartPosition();
            EXPECT_EQ(controller.currentStep(), std::max(current, onboardingStepIndex(c.target)))
                << "signed in " << c.signedIn << ", microphone " << c.microphone << ", accessibility "
                << c.accessibility << ", on step " << current;
        }
    }
}

TEST_F(OnboardingControllerTest, TheViewAppearingPlacesTheUserAndARestoredSessionMovesOnOnlyFromWelcome)
{
    grant(true, false);
    EXPECT_EQ(makeFlow().step(), Step::welcome);
    flow->viewAppeared();
    EXPECT_EQ(flow->step(), Step::signIn);

    // The stored session finishes restoring while the welcome screen shows.
    grant(false, false);
    makeFlow().viewAppeared();
    ASSERT_EQ(flow->step(), Step::welcome);
    restoreAlicesSession();
    EXPECT_EQ(flow->step(), Step::permissions);
}

TEST_F(OnboardingControllerTest, EachStepHasItsStageBackControlAndNextRule)
{
    struct Case {
        Step step;
        int stage;
        bool barHidden;
        OnboardingController::BackAction back;
    };
    const Case cases[] = {
        {Step::welcome, 0, false, OnboardingController::NoBack},
        {Step::signIn, 0, true, OnboardingController::PreviousStep},
        {Step::permissions, 1, false, OnboardingController::PreviousStep},
        {Step::hotkey, 1, false, OnboardingController::PreviousStep},
        {Step::languageSetup, 1, false, OnboardingController::PreviousStep},
        {Step::tutorial, 2, false, OnboardingController::NoBack},
        {Step::closing, 2, true, OnboardingController::NoBack},
    };
    OnboardingController &controller = makeFlow();
    for (const Case &c : cases) {
        placeAt(controller, c.step);
        EXPECT_EQ(controller.stageIndex(), c.stage) << onboardingStepIdentifier(c.step).toStdString();
        EXPECT_EQ(controller.navigationHidden(), c.barHidden) << onboardingStepIdentifier(c.step).toStdString();
        EXPECT_EQ(controller.backAction(), c.back) << onboardingStepIdentifier(c.step).toStdString();
    }
    EXPECT_EQ(onboardingStageTitle(0), "Start");
    EXPECT_EQ(onboardingStageTitle(1), "Setup");
    EXPECT_EQ(onboardingStageTitle(2), "Try");
}

TEST_F(OnboardingControllerTest, NextIsEnabledByWhatEachStepNeeds)
{
    OnboardingController &controller = makeFlow();
    controller.viewAppeared();
    EXPECT_TRUE(controller.canAdvance()); // welcome

    controller.nextTapped(0);
    ASSERT_EQ(controller.step(), Step::signIn);
    EXPECT_FALSE(controller.canAdvance());
    controller.nextTapped(1); // a Next that reaches a step that wants more does nothing
    EXPECT_EQ(controller.step(), Step::signIn);
    restoreAlicesSession();
    controller.signInCompleted();
    ASSERT_EQ(controller.step(), Step::permissions);
    EXPECT_FALSE(controller.canAdvance());

    grant(true, false);
    clock.advanceSeconds(1);
    EXPECT_FALSE(controller.canAdvance());
    grant(true, true);
    clock.advanceSeconds(1); // completes the pair: moves on by itself
    ASSERT_EQ(controller.step(), Step::hotkey);
    EXPECT_FALSE(controller.canAdvance());
    pressHotkey(HotkeyMode::fn);
    EXPECT_TRUE(controller.canAdvance());

    controller.nextTapped(3);
    ASSERT_EQ(controller.step(), Step::languageSetup);
    EXPECT_TRUE(controller.canAdvance()); // until Next starts the save
}

TEST_F(OnboardingControllerTest, ATapForAStepTheFlowHasLeftMovesNothing)
{
    OnboardingController &controller = makeFlow();
    controller.viewAppeared();
    controller.nextTapped(0);
    controller.nextTapped(0);
    EXPECT_EQ(controller.step(), Step::signIn);

    OnboardingController &signedIn = signedInFlowOn(Step::languageSetup);
    signedIn.backTapped(4);
    signedIn.backTapped(4);
    EXPECT_EQ(signedIn.step(), Step::hotkey);

    // The lesson buttons step the lessons; Continue on the last one, pressed twice, moves once.
    signedIn.advance(3);
    signedIn.advance(4);
    ASSERT_EQ(signedIn.step(), Step::tutorial);
    EXPECT_EQ(signedIn.backAction(), OnboardingController::NoBack);
    EXPECT_EQ(signedIn.forwardAction(), OnboardingController::NextLesson);
    signedIn.lessonForwardTapped(5);
    signedIn.lessonForwardTapped(5);
    EXPECT_EQ(practice->lesson(), 2);
    EXPECT_EQ(signedIn.backAction(), OnboardingController::PreviousLesson);
    signedIn.backTapped(5);
    EXPECT_EQ(practice->lesson(), 1);
    signedIn.lessonForwardTapped(5);
    ASSERT_EQ(signedIn.forwardAction(), OnboardingController::ContinueToClosing);
    signedIn.lessonForwardTapped(5);
    signedIn.lessonForwardTapped(5);
    EXPECT_EQ(signedIn.step(), Step::closing);
}

TEST_F(OnboardingControllerTest, TheLanguageStepIsLeftOnlyByASuccessfulSave)
{
    // Next twice while the save runs: one save, one move.
    OnboardingController &controller = signedInFlowOn(Step::languageSetup);
    answerSaves(SaveAnswer::held);
    controller.nextTapped(4);
    controller.nextTapped(4);
    ASSERT_TRUE(waitUntil([&] { return savesSent().size() == 1; }));
    EXPECT_TRUE(controller.saving());
    EXPECT_FALSE(controller.canAdvance());
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !controller.saving(); }));
    settle();
    EXPECT_EQ(controller.step(), Step::tutorial);
    EXPECT_EQ(savesSent().size(), 1u);

    // Back while the save runs wins: the save ends, the user stays where they went.
    OnboardingController &goingBack = signedInFlowOn(Step::languageSetup);
    goingBack.nextTapped(4);
    ASSERT_TRUE(waitUntil([&] { return savesSent().size() == 2; }));
    goingBack.backTapped(4);
    ASSERT_EQ(goingBack.step(), Step::hotkey);
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !goingBack.saving(); }));
    settle();
    EXPECT_EQ(goingBack.step(), Step::hotkey);

    // Next pressed again during the change from the hotkey step (the button still carries
    // that step) starts no save.
    OnboardingController &transition = signedInFlowOn(Step::hotkey);
    pressHotkey(HotkeyMode::fn);
    const std::size_t savesBefore = savesSent().size();
    transition.nextTapped(3);
    ASSERT_EQ(transition.step(), Step::languageSetup);
    transition.nextTapped(3);
    transition.retryLanguageSave(3);
    settle();
    EXPECT_FALSE(transition.saving());
    EXPECT_EQ(savesSent().size(), savesBefore);
    EXPECT_EQ(transition.step(), Step::languageSetup);
}

TEST_F(OnboardingControllerTest, AFailedLanguageSaveOffersRetryAndNextGoesOnWithTheChoices)
{
    struct Case {
        const char *name;
        bool profileOffline;
        bool backendOffline;
    };
    const Case cases[] = {
        {"profile fails", true, false},
        {"output languages fail", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingController &controller = signedInFlowOn(Step::languageSetup);
        languageSetup->toggleOutputLanguage("ja");
        const QStringList chosen = languageSetup->selectedOutputLanguageIDs();
        authService.setOffline(c.profileOffline);
        answerSaves(c.backendOffline ? SaveAnswer::dropped : SaveAnswer::saved);
        const std::size_t savesBefore = savesSent().size();

        controller.nextTapped(4);
        ASSERT_TRUE(waitUntil([&] { return !languageSetup->saveError().isEmpty() && !controller.saving(); }));
        EXPECT_EQ(controller.step(), Step::languageSetup) << "the failure is shown on the step";
        EXPECT_TRUE(controller.canAdvance());
        // (The network layer may send a post again once when its connection drops.)
        const std::size_t afterFirst = savesSent().size();
        EXPECT_GT(afterFirst, savesBefore);

        // Retry saves again; still failing, the step stays.
        controller.retryLanguageSave(4);
        EXPECT_TRUE(controller.saving());
        ASSERT_TRUE(waitUntil([&] { return !controller.saving(); }));
        const std::size_t afterRetry = savesSent().size();
        EXPECT_GT(afterRetry, afterFirst);
        EXPECT_FALSE(languageSetup->saveError().isEmpty());
        EXPECT_EQ(controller.step(), Step::languageSetup);

        // Next goes on without another save, the choices kept.
        controller.nextTapped(4);
        EXPECT_EQ(controller.step(), Step::tutorial);
        settle();
        EXPECT_EQ(savesSent().size(), afterRetry);
        EXPECT_EQ(languageSetup->selectedOutputLanguageIDs(), chosen);
        authService.setOffline(false);
    }

    // A Retry that succeeds moves the flow on.
    OnboardingController &retried = signedInFlowOn(Step::languageSetup);
    answerSaves(SaveAnswer::dropped);
    retried.nextTapped(4);
    ASSERT_TRUE(waitUntil([&] { return !languageSetup->saveError().isEmpty() && !retried.saving(); }));
    answerSaves(SaveAnswer::saved);
    retried.retryLanguageSave(4);
    ASSERT_TRUE(waitUntil([&] { return retried.step() == Step::tutorial; }));
    EXPECT_TRUE(languageSetup->saveError().isEmpty());
}

TEST_F(OnboardingControllerTest, PermissionsGrantedInEitherOrderMoveTheFlowOn)
{
    // Accessibility in the settings first, then the microphone through its prompt: the
    // answer to the prompt completes the pair without waiting for the next poll.
    OnboardingController &first = signedInFlowOn(Step::permissions, false, false);
    ASSERT_EQ(first.step(), Step::permissions);
    first.requestAccessibility();
    EXPECT_EQ(accessibilityPane.openCalls, 1);
    EXPECT_FALSE(windowFloating);
    permissions.accessibility = true;
    clock.advanceSeconds(1);
    EXPECT_TRUE(first.accessibilityGranted());
    EXPECT_EQ(first.step(), Step::permissions);
    const int raisesBefore = windowRaises;
    first.requestMicrophone();
    settle();
    EXPECT_EQ(microphone.requests, 1);
    EXPECT_EQ(first.step(), Step::hotkey);
    EXPECT_GT(windowRaises, raisesBefore);
    EXPECT_TRUE(windowFloating);
    EXPECT_TRUE(appState.hasMicPermission());
    EXPECT_TRUE(appState.hasAccessibilityPermission());

    // The microphone first, then Accessibility: the next poll moves on.
    OnboardingController &second = signedInFlowOn(Step::permissions, false, false);
    second.requestMicrophone();
    settle();
    EXPECT_TRUE(second.micGranted());
    EXPECT_EQ(second.step(), Step::permissions);
    permissions.accessibility = true;
    clock.advanceSeconds(0.9);
    EXPECT_EQ(second.step(), Step::permissions);
    clock.advanceSeconds(0.1);
    EXPECT_EQ(second.step(), Step::hotkey);
}

// The click turns assistive technologies on where the desktop allows it: nothing opens,
// the window stays, and the next poll moves on. Where neither that nor the settings work,
// the step says why and how to do it by hand.
TEST_F(OnboardingControllerTest, TheAccessibilityClickTurnsItOnOrSaysWhyAndHow)
{
    OnboardingController &controller = signedInFlowOn(Step::permissions, true, false);
    accessibilityPane.turnOnFailure.reset();
    controller.requestAccessibility();
    EXPECT_EQ(accessibilityPane.turnOnCalls, 1);
    EXPECT_EQ(accessibilityPane.openCalls, 0);
    EXPECT_TRUE(windowFloating);
    EXPECT_TRUE(controller.accessibilityHelp().isEmpty());
    permissions.accessibility = true; // the desktop's answer from now on
    clock.advanceSeconds(1);
    EXPECT_EQ(controller.step(), Step::hotkey);

    OnboardingController &stuck = signedInFlowOn(Step::permissions, true, false);
    accessibilityPane.turnOnFailure = QStringLiteral("The accessibility service did not answer.");
    accessibilityPane.settingsExist = false;
    stuck.requestAccessibility();
    EXPECT_TRUE(stuck.accessibilityHelp().startsWith("The accessibility service did not answer."))
        << stuck.accessibilityHelp().toStdString();
    EXPECT_TRUE(stuck.accessibilityHelp().endsWith(accessibilityManualSteps()));
    EXPECT_TRUE(windowFloating) << "nothing came in front of it";
    clock.advanceSeconds(3);
    EXPECT_EQ(stuck.step(), Step::permissions);
}

// Without a microphone permission to ask for, a missing microphone is one to connect: the
// row offers a recheck, never a request that changes nothing.
TEST_F(OnboardingControllerTest, WithoutACaptureDeviceTheMicrophoneRowAsksForOneAndRechecks)
{
    microphone.prompts = false;
    OnboardingController &controller = signedInFlowOn(Step::permissions, false, true);
    EXPECT_TRUE(controller.microphoneNeedsDevice());
    permissions.microphone = true; // plugged in
    controller.recheckPermissions();
    EXPECT_TRUE(controller.micGranted());
    EXPECT_FALSE(controller.microphoneNeedsDevice());
    EXPECT_EQ(controller.step(), Step::hotkey);
    EXPECT_EQ(microphone.requests, 0);

    microphone.prompts = true;
    OnboardingController &prompting = signedInFlowOn(Step::permissions, false, true);
    EXPECT_FALSE(prompting.microphoneNeedsDevice()) << "where the system asks, the row asks first";
}

TEST_F(OnboardingControllerTest, ARefusedMicrophoneLeadsToTheSettingsFromThenOn)
{
    OnboardingController &controller = signedInFlowOn(Step::permissions, false, true);
    microphone.allows = false;
    EXPECT_FALSE(controller.microphoneButtonOpensSettings());
    controller.requestMicrophone();
    settle();
    EXPECT_TRUE(controller.microphoneButtonOpensSettings());
    controller.requestMicrophone();
    settle();
    EXPECT_EQ(microphone.requests, 1);
    EXPECT_EQ(microphone.settingsOpened, 1);
    EXPECT_EQ(activation.activations(), 2);
}

TEST_F(OnboardingControllerTest, GoingBackNeverBouncesTheUserForward)
{
    // Back from the hotkey step: both permissions granted, yet the flow stays.
    OnboardingController &controller = signedInFlowOn(Step::hotkey);
    controller.backTapped(3);
    ASSERT_EQ(controller.step(), Step::permissions);
    EXPECT_TRUE(controller.canAdvance());
    clock.advanceSeconds(5);
    EXPECT_EQ(controller.step(), Step::permissions);

    // Back from the permissions step while signed in: the sign-in step would hand the user
    // straight forward again, so it is passed.
    controller.backTapped(2);
    EXPECT_EQ(controller.step(), Step::welcome);
    clock.advanceSeconds(5);
    EXPECT_EQ(controller.step(), Step::welcome);

    // Next from there passes it too, in one step straight to where signing in would lead,
    // and the window does not step aside for a browser that never comes.
    QSignalSpy steps(&controller, &OnboardingController::stepChanged);
    const int lowerings = windowLowerings;
    controller.nextTapped(0);
    EXPECT_EQ(controller.step(), Step::hotkey);
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(windowLowerings, lowerings);
}

TEST_F(OnboardingControllerTest, PermissionsAreReadOnlyWhileTheirStepShows)
{
    OnboardingController &controller = makeFlow();
    controller.viewAppeared();
    ASSERT_EQ(controller.step(), Step::welcome);
    grant(true, true);
    clock.advanceSeconds(3);
    EXPECT_FALSE(controller.micGranted());
    EXPECT_FALSE(appState.hasMicPermission());

    // Revoked while the step shows: within a second the row asks again and Next is off.
    OnboardingController &onStep = signedInFlowOn(Step::permissions, true, false);
    EXPECT_TRUE(appState.hasMicPermission());
    permissions.microphone = false;
    clock.advanceSeconds(1);
    EXPECT_FALSE(onStep.micGranted());
    EXPECT_FALSE(appState.hasMicPermission());
}

TEST_F(OnboardingControllerTest, TheHintComesAfterFourQuietSecondsAndAPressPassesTheTest)
{
    OnboardingController &controller = signedInFlowOn(Step::hotkey);
    OnboardingHotkeyCheck &check = *controller.hotkeyCheck();
    EXPECT_EQ(check.selectedMode(), HotkeyMode::fn);
    clock.advanceSeconds(3.9);
    EXPECT_FALSE(check.hintVisible());
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(check.hintVisible());

    keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    EXPECT_TRUE(check.keyIsDown());
    EXPECT_TRUE(check.detected());
    EXPECT_FALSE(check.hintVisible());
    keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    EXPECT_FALSE(check.keyIsDown());
    EXPECT_TRUE(controller.canAdvance());

    // Another preset starts over: Next waits for its key, the hint for four more seconds.
    check.select(int(HotkeyMode::optionSpace));
    EXPECT_EQ(appState.hotkeyMode(), HotkeyMode::optionSpace);
    EXPECT_FALSE(controller.canAdvance());
    keyboard->tap(hotkeyBinding(HotkeyMode::optionSpace).key); // Space alone is not the key
    settle();
    EXPECT_FALSE(check.detected());
    clock.advanceSeconds(4);
    EXPECT_TRUE(check.hintVisible());
    keyboard->press(PhysicalKey::leftAlt);
    pressHotkey(HotkeyMode::optionSpace);
    keyboard->release(PhysicalKey::leftAlt);
    settle();
    EXPECT_TRUE(check.detected());
}

TEST_F(OnboardingControllerTest, AStoredKeyThatIsNotAPresetBecomesTheFirstPreset)
{
    const std::pair<HotkeyMode, HotkeyMode> cases[] = {
        {HotkeyMode::fn, HotkeyMode::fn},
        {HotkeyMode::rightCommand, HotkeyMode::rightCommand},
        {HotkeyMode::optionSpace, HotkeyMode::optionSpace},
        {HotkeyMode::rightOption, HotkeyMode::fn},
        {HotkeyMode::controlSpace, HotkeyMode::fn},
        {HotkeyMode::commandSpace, HotkeyMode::fn},
    };
    restoreAlicesSession();
    grant(true, true);
    for (const auto &[stored, shown] : cases) {
        appState.setHotkeyMode(stored);
        OnboardingController &controller = makeFlow();
        controller.viewAppeared();
        ASSERT_EQ(controller.step(), Step::hotkey);
        EXPECT_EQ(controller.hotkeyCheck()->selectedMode(), shown) << rawValue(stored).toStdString();
        EXPECT_EQ(appState.hotkeyMode(), shown) << rawValue(stored).toStdString();
    }
}

TEST_F(OnboardingControllerTest, LeavingTheHotkeyStepReleasesTheKeyAndComingBackKeepsAPassedTest)
{
    OnboardingController &controller = signedInFlowOn(Step::hotkey);
    EXPECT_EQ(keyboard->liveTaps(), 1);
    pressHotkey(HotkeyMode::fn);
    controller.nextTapped(3);
    ASSERT_EQ(controller.step(), Step::languageSetup);
    EXPECT_EQ(keyboard->liveTaps(), 0);
    clock.advanceSeconds(5);
    EXPECT_FALSE(controller.hotkeyCheck()->hintVisible());

    controller.backTapped(4);
    ASSERT_EQ(controller.step(), Step::hotkey);
    EXPECT_EQ(keyboard->liveTaps(), 1);
    EXPECT_TRUE(controller.hotkeyCheck()->detected());
    controller.backTapped(3);
    EXPECT_EQ(keyboard->liveTaps(), 0);
}

TEST_F(OnboardingControllerTest, AKeyTheSystemRefusesIsExplainedAndDoesNotHoldTheUserBack)
{
    keyboard->refuseTaps = QStringLiteral("Another program is using this key.");
    OnboardingController &controller = signedInFlowOn(Step::hotkey);
    OnboardingHotkeyCheck &check = *controller.hotkeyCheck();
    EXPECT_EQ(check.failure(), "Another program is using this key.");
    EXPECT_TRUE(controller.canAdvance());
    clock.advanceSeconds(5);
    EXPECT_FALSE(check.hintVisible());

    // A key that can be had clears the failure and waits for its press again.
    check.select(int(HotkeyMode::optionSpace));
    EXPECT_TRUE(check.failure().isEmpty());
    EXPECT_FALSE(controller.canAdvance());
}

TEST_F(OnboardingControllerTest, TheWindowStepsAsideForSignInAndThePracticeAndComesBack)
{
    OnboardingController &controller = makeFlow();
    QSignalSpy tutorial(&controller, &OnboardingController::tutorialActivated);
    controller.viewAppeared();
    controller.nextTapped(0);
    ASSERT_EQ(controller.step(), Step::signIn);
    EXPECT_FALSE(windowFloating);
    restoreAlicesSession();
    controller.signInCompleted();
    EXPECT_TRUE(windowFloating);
    EXPECT_EQ(controller.step(), Step::permissions);

    grant(true, true);
    controller.refreshPermissions();
    pressHotkey(HotkeyMode::fn);
    controller.advance(2);
    controller.advance(3);
    controller.advance(4);
    ASSERT_EQ(controller.step(), Step::tutorial);
    EXPECT_EQ(tutorial.count(), 1);
    EXPECT_FALSE(windowFloating);
}

TEST_F(OnboardingControllerTest, TheClosingButtonFinishesOnboardingOnce)
{
    OnboardingController &controller = signedInFlowOn(Step::closing);
    QSignalSpy completed(&controller, &OnboardingController::completed);
    appState.setHotkeyMode(HotkeyMode::optionSpace);
    EXPECT_EQ(controller.closingKeyName(), "Alt + Space");
    controller.finish();
    controller.finish();
    controller.finish();
    EXPECT_EQ(completed.count(), 1);
}

} // namespace
