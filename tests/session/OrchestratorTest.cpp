// The session driver from key-down to idle: the press in every state, release, the time
// limit, cancellation and teardown, the pump's refusals, and sessions that outlive their turn.
#include "SessionDriverFixture.h"

#include "foundation/VelmoError.h"
#include "support/CapturedLog.h"
#include "support/Printers.h"

#include <QSignalSpy>

using namespace Velmo;
using namespace Velmo::Testing;
using Phase = VoiceSessionLifecycle::Phase;

namespace {

class OrchestratorTest : public SessionDriverTest {
protected:
    void SetUp() override { driver->start(); }

    // Brings the driver into one of the states a press can meet.
    void enter(const QString &state)
    {
        if (state == "recording") {
            resolution.hold();
            pressHotkey();
        } else if (state == "finishing") {
            polish.hold();
            pressHotkey();
            releaseHotkey();
        } else if (state == "tearing down") {
            resolveRecognizer();
            recognizer->disconnecting.hold();
            resolution.hold();
            pressHotkey();
            tapEscape();
        } else if (state == "message shown") {
            resolution.hold();
            pressHotkey();
            driver->failSession("It broke", requests.last().sessionID);
            releaseHotkey();
        }
    }
};

} // namespace

TEST_F(OrchestratorTest, APressStartsASessionWithTheMicrophoneTheReadsAndTheBubble)
{
    CapturedLog log;
    pressHotkey();
    ASSERT_EQ(requests.size(), 1);
    const SessionRequest &request = requests[0];
    EXPECT_EQ(request.interactionType, InteractionType::dictation);
    EXPECT_EQ(request.context.value("bundleId"), "org.example.editor");
    EXPECT_EQ(request.source, AudioCaptureSource::systemDefault(QStringLiteral("Mic A")));
    EXPECT_EQ(request.pump->maximumBufferedBytes(), Orchestrator::pumpCapacityBytes);
    EXPECT_EQ(request.lifecycle.get(), driver->activeLifecycle());
    EXPECT_EQ(phase(), Phase::recording);
    EXPECT_EQ(appState.currentMode(), VoiceMode::listening);
    EXPECT_EQ(appState.activeAudioInputName(), QStringLiteral("Mic A"));
    EXPECT_EQ(appState.bubbleActivationCount(), 1);
    EXPECT_EQ(bubble->calls, QStringList{"show"});
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 2) << "Esc and Shift";
    EXPECT_TRUE(appState.lastDetectedHotkeyAt());
    EXPECT_TRUE(log.texts(QtInfoMsg).contains("[mode-detect] decision interactionType=dictation selectedText_isNil=true "
                                              "selectedText_len=0 frontApp=org.example.editor"));

    releaseHotkey();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(bubble->calls, (QStringList{"show", "hide"}));
    EXPECT_FALSE(driver->activeLifecycle());
    EXPECT_FALSE(driver->hasSessionTask());
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 0);
    EXPECT_FALSE(audio.isCapturing());
}

// A press while anything of a session is still going is only recorded; a press while a
// message is shown takes the message away at once and starts a session.
TEST_F(OrchestratorTest, APressInEachStateIsIgnoredOrStartsASession)
{
    struct Case {
        QString state;
        bool startsSession;
    };
    for (const Case &c : {Case{"recording", false}, Case{"finishing", false}, Case{"tearing down", false},
                          Case{"message shown", true}}) {
        SCOPED_TRACE(c.state.toStdString());
        SetUp();
        enter(c.state);
        const auto sessionsBefore = requests.size();
        const auto modeBefore = appState.currentMode();
        const auto detectedBefore = appState.lastDetectedHotkeyAt();
        bubble->calls.clear();
        clock.advanceSeconds(1);

        driver->beginSession(); // the hotkey's activation
        settle();
        EXPECT_NE(appState.lastDetectedHotkeyAt(), detectedBefore) << "every press is recorded";
        EXPECT_EQ(requests.size(), sessionsBefore + (c.startsSession ? 1 : 0));
        if (c.startsSession) {
            EXPECT_EQ(bubble->calls, (QStringList{"hideNow", "show"}));
            EXPECT_FALSE(appState.errorMessage());
            EXPECT_EQ(appState.currentMode(), VoiceMode::connecting);
        } else {
            EXPECT_EQ(appState.currentMode(), modeBefore);
        }

        // Back to rest for the next row.
        resolution.open();
        polish.open();
        recognizer->disconnecting.open();
        releaseHotkey();
        driver->cancelSession();
        settle();
        ASSERT_TRUE(waitUntil([&] { return !driver->isTearingDown(); }));
    }
}

// The limit ends the recording as a release; the key's later release finds nothing to do,
// and the hotkey's latch follows the keyboard so that the next press is seen.
TEST_F(OrchestratorTest, TheTimeLimitReleasesTheSessionAndReadsTheKeyAgain)
{
    polish.hold();
    pressHotkey();
    advance(299.9);
    EXPECT_EQ(phase(), Phase::recording);
    advance(0.1);
    EXPECT_EQ(phase(), Phase::finalizing) << "released, and the body went on";
    EXPECT_EQ(appState.currentMode(), VoiceMode::processing);
    EXPECT_TRUE(driver->hotkeyService().fnIsActive()) << "the key is still down";

    releaseHotkey();
    EXPECT_EQ(phase(), Phase::finalizing);
    polish.open();
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);

    // A release the hotkey never saw: the limit clears the stale latch.
    driver->hotkeyService().setFnIsActive(true);
    driver->beginSession();
    settle();
    advance(300);
    EXPECT_FALSE(driver->hotkeyService().fnIsActive());
    pressHotkey();
    EXPECT_EQ(requests.size(), 3) << "the next physical press is reported";
}

TEST_F(OrchestratorTest, EscapeWhileResolvingOrWritingCancelsAndLocksOutPressesUntilTheRecogniserIsClosed)
{
    for (const bool duringPolish : {false, true}) {
        SCOPED_TRACE(duringPolish ? "during polish" : "during resolution");
        const auto sessionsBefore = requests.size();
        resolveRecognizer();
        recognizer->disconnects = 0;
        recognizer->disconnecting.hold();
        (duringPolish ? polish : resolution).hold();
        pressHotkey();
        if (duringPolish)
            releaseHotkey();
        ASSERT_EQ(requests.size(), sessionsBefore + 1);

        tapEscape();
        EXPECT_TRUE(appState.hasUsedBubbleEscStop());
        EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
        EXPECT_EQ(bubble->calls.last(), "hide");
        EXPECT_FALSE(audio.isCapturing());
        EXPECT_TRUE(driver->isTearingDown());
        ASSERT_TRUE(waitUntil([&] { return recognizer->disconnecting.hasWaiters(); }))
            << "the teardown waits for the cancelled body, then closes the recogniser";

        keyboard->release(PhysicalKey::rightControl);
        pressHotkey();
        EXPECT_EQ(requests.size(), sessionsBefore + 1) << "a press during the teardown starts nothing";

        recognizer->disconnecting.open();
        ASSERT_TRUE(waitUntil([&] { return !driver->isTearingDown(); }));
        EXPECT_EQ(recognizer->disconnects, 1);
        EXPECT_GE(omni->resets, 1);
        releaseHotkey();
        polish.open();
        resolution.open();
        pressHotkey();
        EXPECT_EQ(requests.size(), sessionsBefore + 2);
        releaseHotkey();
    }
}

TEST_F(OrchestratorTest, CancellingWhileIdleStillClosesTheKeptRecogniser)
{
    resolveRecognizer();
    driver->cancelSession();
    ASSERT_TRUE(waitUntil([&] { return !driver->isTearingDown(); }));
    EXPECT_EQ(recognizer->disconnects, 1);
    EXPECT_EQ(omni->resets, 1);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
}

// Audio nobody sends piles up in the pump: past its capacity the session fails while the key
// is held; a chunk refused after the release is a late one and is ignored.
TEST_F(OrchestratorTest, APumpOverflowFailsTheSessionOnlyBeforeTheRelease)
{
    resolution.hold();
    pressHotkey();
    speak(Orchestrator::pumpCapacityBytes);
    EXPECT_EQ(appState.currentMode(), VoiceMode::connecting);
    microphones->deliver(QByteArray(3200, '\x01'));
    ASSERT_TRUE(waitUntil([&] { return appState.currentMode() == VoiceMode::error; }));
    EXPECT_EQ(appState.errorMessage(), QStringLiteral("Voice service is unavailable. Please try again."));
    EXPECT_FALSE(audio.isCapturing());
    EXPECT_EQ(phase(), Phase::terminal);
    advance(2.5);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(bubble->calls.last(), "hide");
    releaseHotkey();

    pressHotkey();
    releaseHotkey();
    const SessionRequest &second = requests.last();
    const ChunkHandler late = driver->chunkHandler(second.pump, second.sessionID);
    late(QByteArray(Orchestrator::pumpCapacityBytes + 1, '\x01'));
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::processing);
    EXPECT_FALSE(appState.errorMessage());
}

// A failed session whose body still waits somewhere: when the message goes, the body is
// cancelled rather than left to wake up later.
TEST_F(OrchestratorTest, TheBodyOfAFailedSessionIsCancelledWhenItsMessageGoes)
{
    resolution.hold();
    pressHotkey();
    driver->failSession("It broke", requests[0].sessionID);
    releaseHotkey();
    EXPECT_EQ(resolution.waiting(), 1);
    advance(2.5);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(resolution.waiting(), 0);
}

// A tap: the key is up before 100 ms of audio reached the pump, so the session ends silently.
TEST_F(OrchestratorTest, ATapUnderAHundredMillisecondsEndsSilently)
{
    body = [this](OrchestratorRef self, SessionRequest request, CancellationToken token) -> QCoro::Task<void> {
        co_await request.captureStart.settled();
        co_await resolution.pass(token);
        if (const auto driver = self.lock(); driver && (*driver)->discardIfTooShort(request.sessionID, *request.pump))
            co_return;
        co_await scriptedSession(self, request, token);
    };
    resolution.hold();
    pressHotkey();
    speak(3198);
    releaseHotkey();
    resolution.open();
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_FALSE(appState.errorMessage());
    EXPECT_EQ(bubble->calls, (QStringList{"show", "hide"}));
    EXPECT_FALSE(driver->activeLifecycle());
}

TEST_F(OrchestratorTest, AReleaseBeforeTheRecogniserIsReadyKeepsProcessing)
{
    resolution.hold();
    polish.hold();
    pressHotkey();
    EXPECT_EQ(appState.currentMode(), VoiceMode::connecting);
    releaseHotkey();
    EXPECT_EQ(appState.currentMode(), VoiceMode::processing);
    EXPECT_EQ(appState.bubbleLeftHint(), std::nullopt);

    resolution.open();
    settle();
    EXPECT_EQ(phase(), Phase::finalizing) << "never recording, and the wait returned at once";
    EXPECT_EQ(appState.currentMode(), VoiceMode::processing);
    polish.open();
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
}

// Session 1's body, stuck at an await that ignores cancellation, wakes up while session 2
// runs: none of the driver's session operations let it touch session 2.
TEST_F(OrchestratorTest, AStaleBodyWakingDuringTheNextSessionTouchesNothing)
{
    Gate stuck;
    stuck.hold();
    body = [&stuck](OrchestratorRef self, SessionRequest request, CancellationToken) -> QCoro::Task<void> {
        co_await stuck.passIgnoringCancellation();
        if (const auto driver = self.lock()) {
            (*driver)->handleAudioPumpFailure(request.sessionID);
            (*driver)->failSession("stale failure", request.sessionID);
            (*driver)->discardIfTooShort(request.sessionID, *request.pump);
            (*driver)->handleRelease(request.sessionID);
            (*driver)->endSession(request.sessionID);
        }
    };
    pressHotkey();
    releaseHotkey();
    const QUuid first = requests[0].sessionID;
    driver->failSession("first failed", first);
    EXPECT_EQ(appState.currentMode(), VoiceMode::error);

    body = [this](OrchestratorRef self, SessionRequest request, CancellationToken token) {
        return scriptedSession(self, request, token);
    };
    resolution.hold();
    pressHotkey();
    ASSERT_EQ(requests.size(), 2);
    const QUuid second = requests[1].sessionID;
    EXPECT_EQ(appState.currentMode(), VoiceMode::connecting);
    ASSERT_TRUE(waitUntil([&] { return audio.isCapturing(); }));

    stuck.open();
    settle();
    ASSERT_TRUE(driver->activeLifecycle());
    EXPECT_EQ(driver->activeLifecycle()->id, second);
    EXPECT_EQ(phase(), Phase::starting);
    EXPECT_EQ(appState.currentMode(), VoiceMode::connecting);
    EXPECT_FALSE(appState.errorMessage());
    EXPECT_TRUE(audio.isCapturing());
}

// The first words are not lost: the microphone runs while the selection is still being
// read through the clipboard, and what it hears goes into the session's pump.
TEST_F(OrchestratorTest, AudioFromKeyDownReachesThePumpWhileTheSelectionIsRead)
{
    focusedApp->copyPath.hold();
    pressHotkey();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    speak(6400);
    EXPECT_EQ(driver->activeAudioPump()->acceptedBytes(), 6400);

    focusedApp->copyPath.open();
    settle();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].pump->acceptedBytes(), 6400);
}

// A release while the selection is read is kept: the session starts already released.
TEST_F(OrchestratorTest, AReleaseWhileTheSelectionIsReadIsKept)
{
    focusedApp->copyPath.hold();
    polish.hold();
    pressHotkey();
    releaseHotkey();
    focusedApp->copyPath.open();
    settle();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(phase(), Phase::finalizing);
    EXPECT_EQ(appState.currentMode(), VoiceMode::processing);
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 2) << "Esc can still cancel it";
}

// Characters are user-perceived ones: 2,000 flags are a command; one more is refused with
// a message, and nothing of a session is left behind.
TEST_F(OrchestratorTest, ASelectionOfMoreThanTwoThousandCharactersIsRefused)
{
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    focusedApp->selection = flag.repeated(2000);
    pressHotkey();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].interactionType, InteractionType::command);
    EXPECT_EQ(appState.selectedText(), flag.repeated(2000));
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 1) << "Esc only: a command never changes the language";
    releaseHotkey();

    focusedApp->selection = flag.repeated(2001);
    const qint64 countBefore = appState.bubbleActivationCount();
    bubble->calls.clear();
    pressHotkey();
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(appState.currentMode(), VoiceMode::info);
    EXPECT_EQ(appState.infoMessage(), QStringLiteral("Selection is too long — try a shorter passage."));
    EXPECT_EQ(bubble->calls, QStringList{"show"});
    EXPECT_EQ(appState.bubbleActivationCount(), countBefore);
    EXPECT_FALSE(driver->activeLifecycle());
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 0);
    EXPECT_FALSE(audio.isCapturing());
    releaseHotkey();
    advance(5);
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(bubble->calls.last(), "hide");
}

// A selection the tree gives at once is measured before anything else: one that is too
// long never turns the microphone on, not even for a moment.
TEST_F(OrchestratorTest, ASelectionTooLongInTheTreeOpensNoMicrophone)
{
    focusedApp->selectionInTree = true;
    focusedApp->selection = QString(2001, QLatin1Char('a'));
    pressHotkey();
    settle();
    EXPECT_EQ(appState.infoMessage(), QStringLiteral("Selection is too long — try a shorter passage."));
    releaseHotkey();
    settle();
    EXPECT_EQ(microphones->openCount(), 0);

    focusedApp->selection = QString(2000, QLatin1Char('a'));
    pressHotkey();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].interactionType, InteractionType::command);
    EXPECT_TRUE(waitUntil([&] { return audio.isCapturing(); }));
    releaseHotkey();
}

TEST_F(OrchestratorTest, AMissingPreferredMicrophoneFallsBackToTheSystemDefault)
{
    appState.setPreferredAudioInputUID(QStringLiteral("usb-b"));
    pressHotkey();
    EXPECT_EQ(requests.last().source, AudioCaptureSource::specificDevice("usb-b", "Mic B"));
    EXPECT_EQ(appState.activeAudioInputName(), QStringLiteral("Mic B"));
    releaseHotkey();

    appState.setPreferredAudioInputUID(QStringLiteral("unplugged"));
    pressHotkey();
    EXPECT_EQ(requests.last().source, AudioCaptureSource::systemDefault(QStringLiteral("Mic A")));
    EXPECT_EQ(appState.activeAudioInputName(), QStringLiteral("Mic A"));
    releaseHotkey();
}

// Changing the key while it is held: its release can no longer be seen, so the
// registration ends the recording as a release.
TEST_F(OrchestratorTest, ChangingTheHotkeyWhileItIsHeldReleasesTheSession)
{
    polish.hold();
    pressHotkey();
    appState.setHotkeyMode(HotkeyMode::rightOption);
    settle();
    EXPECT_EQ(phase(), Phase::finalizing);
    EXPECT_EQ(appState.registeredHotkeyMode(), HotkeyMode::rightOption);
    EXPECT_EQ(appState.hotkeyRegistrationState(), HotkeyRegistrationState::registered);
}

// Sign-out and a new sign-in: nothing doubles, and while signed out no press starts a
// session, not even one the keyboard reported just before.
TEST_F(OrchestratorTest, StartingAgainAfterSignOutStacksNothingAndSignedOutPressesAreRefused)
{
    keyboard->press(PhysicalKey::rightControl); // reported, not yet handled
    driver->stop();
    settle();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(keyboard->liveTaps(), 0);
    keyboard->release(PhysicalKey::rightControl);

    driver->start();
    driver->start();
    bubble->calls.clear();
    EXPECT_EQ(keyboard->liveTaps(), 1);
    QSignalSpy registrations(&appState, &AppState::hotkeyRegistrationStateChanged);
    appState.setHotkeyMode(HotkeyMode::rightOption);
    settle();
    EXPECT_EQ(registrations.count(), 2) << "registering, then registered once";

    keyboard->press(PhysicalKey::rightAlt);
    settle();
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(bubble->calls, QStringList{"show"});
    keyboard->release(PhysicalKey::rightAlt);
    settle();
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
}

// Sign-out in the same turn as the press: the microphone the press armed never opens.
TEST_F(OrchestratorTest, ASessionCancelledBeforeItsCaptureStartsNeverOpensTheMicrophone)
{
    driver->beginSession();
    driver->cancelSession();
    settle();
    ASSERT_EQ(requests.size(), 0);
    EXPECT_FALSE(waitUntil([&] { return audio.isCapturing(); }, 200));
    EXPECT_EQ(microphones->openCount(), 0);
}

TEST_F(OrchestratorTest, TheMeterValuesFollowTheAudioService)
{
    pressHotkey();
    ASSERT_TRUE(waitUntil([&] { return audio.isCapturing(); }));
    QByteArray loud;
    for (int i = 0; i < 3200; ++i)
        loud.append(i % 2 ? "\x20\x4e" : "\xe0\xb1", 2);
    microphones->deliver(loud);
    ASSERT_TRUE(waitUntil([&] { return appState.audioLevel() > 0; }));
    releaseHotkey();
    EXPECT_EQ(appState.audioLevel(), 0);
}

TEST(OrchestratorUserMessage, TheOutdatedClientTextOnlyForUnsupportedProtocols)
{
    struct Case {
        std::exception_ptr error;
        QString expected;
    };
    const QString outdated = "This version of Velmo can't reach the current voice service. Please update the app.";
    const QString unavailable = "Voice service is unavailable. Please try again.";
    for (const Case &c : {
             Case{std::make_exception_ptr(VelmoError::apiError("grant refused: unsupported_client_protocols")), outdated},
             Case{std::make_exception_ptr(VelmoError::asrFailed("unsupported_client_protocols")), outdated},
             Case{std::make_exception_ptr(VelmoError::apiError("rate_limited")), unavailable},
             Case{std::make_exception_ptr(CancelledError()), unavailable},
         }) {
        EXPECT_EQ(Orchestrator::userMessage(c.error), c.expected);
    }
}

// Work still queued for a driver that is gone does nothing: a posted press, a refused chunk
// from the audio thread, a pending message dismissal.
TEST_F(OrchestratorTest, CallbacksLeftForADestroyedDriverDoNothing)
{
    resolution.hold();
    pressHotkey();
    const SessionRequest request = requests[0];
    const ChunkHandler handler = driver->chunkHandler(request.pump, request.sessionID);
    driver->failSession("It broke", request.sessionID);
    releaseHotkey();
    keyboard->press(PhysicalKey::rightControl); // posted, not yet handled

    driver.reset();
    handler(QByteArray(Orchestrator::pumpCapacityBytes + 1, '\x01'));
    advance(5);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(appState.currentMode(), VoiceMode::error) << "nobody is left to dismiss it";
    keyboard->release(PhysicalKey::rightControl);
    settle();
}
