// The application delegate from launch to quit: where start-up leads, when the session
// driver runs, what a sign-out, a reopen, a callback URL and a quit do.
#include "shell/DelegateFixture.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using AppDelegateTest = DelegateFixture;

// One start-up of its own: a fresh driver, store and sign-in service.
struct StartupRun : DelegateFixture {
    void TestBody() override {}
};

} // namespace

TEST(AppDelegateStartup, RoutesByOnboardingSignInAndPermissions)
{
    const struct {
        const char *name;
        bool onboarded, storedSignIn, microphone, accessibility;
        QStringList shown;
        bool driverStarted;
        SidebarTab tab;
    } cases[] = {
        {"first run", false, true, true, true, {"onboarding"}, false, SidebarTab::dashboard},
        {"signed out", true, false, true, true, {"signIn"}, false, SidebarTab::dashboard},
        {"ready", true, true, true, true, {}, true, SidebarTab::dashboard},
        {"accessibility missing", true, true, true, false, {"main"}, true, SidebarTab::settings},
        {"microphone missing", true, true, false, true, {"main"}, true, SidebarTab::settings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartupRun run;
        run.appState.setOnboardingCompleted(c.onboarded);
        run.permissions.microphone = c.microphone;
        run.permissions.accessibility = c.accessibility;
        if (c.storedSignIn)
            run.storeAlicesSession();
        run.launch();

        QStringList shown;
        for (const auto &[window, state] : run.windows.windows) {
            if (state.visible)
                shown << RecordingShellWindows::name(window);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(run.delegate->sessionDriverStarted(), c.driverStarted);
        EXPECT_EQ(run.keyboard->liveTaps() > 0, c.driverStarted) << "the hotkey is registered only when started";
        EXPECT_EQ(run.appState.selectedSidebarTab(), c.tab);
        EXPECT_EQ(run.appState.hasMicPermission(), c.microphone);
        EXPECT_EQ(run.appState.hasAccessibilityPermission(), c.accessibility);
        // Until onboarding is done the launcher entry shows whatever the preference says.
        if (!c.onboarded)
            EXPECT_EQ(run.activation.policy(), ApplicationActivation::Policy::regular);
    }
}

TEST_F(AppDelegateTest, LaunchAppliesTheLoginItemThenBuildsTheTrayThenMakesTheDriver)
{
    appState.setOnboardingCompleted(true);
    launch();
    EXPECT_EQ(startupSteps, (QStringList{"tray after login item", "driver"}));
    EXPECT_EQ(loginItem.status(), LoginItem::Status::enabled);
    EXPECT_FALSE(delegate->sessionDriverStarted()); // signed out: made, not started
}

TEST_F(AppDelegateTest, InstallPreflightTakesOverTheWholeStartup)
{
    preflightTakesOver = true;
    appState.setOnboardingCompleted(true);
    storeAlicesSession();
    launch();

    EXPECT_TRUE(delegate->installPreflightRunning());
    EXPECT_TRUE(startupSteps.isEmpty()); // no tray, no driver
    EXPECT_EQ(loginItem.status(), LoginItem::Status::notRegistered);
    EXPECT_FALSE(delegate->startupTask().has_value()); // the stored sign-in is not restored
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(windows.windows.empty());
    EXPECT_FALSE(delegate->handleReopen(false)); // a reopen is declined
    delegate->handleOpenURLs({"velmo://auth-callback?code=abc"});
    delegate->handleDidBecomeActive();
    EXPECT_TRUE(windows.windows.empty());
    EXPECT_EQ(loginItem.status(), LoginItem::Status::notRegistered);
}

TEST_F(AppDelegateTest, SignOutStopsTheHotkeyCancelsTheSessionAndShowsSignIn)
{
    launchSignedIn(/*permissionsGranted=*/false);
    ASSERT_TRUE(windows.isVisible(ShellWindow::main));
    pressHotkey();
    ASSERT_TRUE(sessionRunning());

    signOut();

    EXPECT_FALSE(sessionRunning());
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(keyboard->liveTaps(), 0);
    EXPECT_FALSE(delegate->sessionDriverStarted());
    EXPECT_FALSE(windows.isVisible(ShellWindow::main));
    EXPECT_TRUE(windows.exists(ShellWindow::main)); // hidden, kept for later
    EXPECT_TRUE(windows.isVisible(ShellWindow::signIn));
    releaseHotkey();
    pressHotkey();
    EXPECT_FALSE(sessionRunning()) << "signed out, the hotkey starts nothing";

    // Signing in again through the sign-in view starts the same driver again and opens Home.
    delegate->handleOpenURLs({aliceSignInCallback()});
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    Q_EMIT windows.signedIn();
    settle();
    EXPECT_TRUE(delegate->sessionDriverStarted());
    EXPECT_EQ(windows.calls.last(), "front main forced");
    EXPECT_TRUE(windows.calls.contains("fade signIn"));
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::dashboard);
    releaseHotkey();
    pressHotkey();
    EXPECT_TRUE(sessionRunning());
}

// A keyring that waits to be unlocked at start: the user is not shown as signed out
// meanwhile, and the app is ready, hotkey and all, once the keyring answers.
TEST_F(AppDelegateTest, AStartWaitingForTheKeyringShowsNoSignInAndIsReadyOnceItAnswers)
{
    appState.setOnboardingCompleted(true);
    permissions.microphone = permissions.accessibility = true;
    storeAlicesSession();
    sessions.setHoldReads(true);
    makeDelegate();
    delegate->willFinishLaunching();
    delegate->finishLaunching();
    ASSERT_TRUE(waitUntil([&] { return sessions.heldReads() == 1; }));
    for (int waited = 0; waited < 6; ++waited) {
        clock.advance(std::chrono::seconds(10));
        settle();
    }
    EXPECT_TRUE(auth->isLoading());
    EXPECT_FALSE(windows.isVisible(ShellWindow::signIn));
    EXPECT_FALSE(delegate->sessionDriverStarted());

    sessions.releaseHeldReads();
    finish(*delegate->startupTask()).take();
    settle();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_TRUE(delegate->sessionDriverStarted());
    EXPECT_GT(keyboard->liveTaps(), 0);
    EXPECT_FALSE(windows.isVisible(ShellWindow::signIn));
}

TEST_F(AppDelegateTest, SignedInStateThatNeverFallsTriggersNoSignOut)
{
    appState.setOnboardingCompleted(true);
    launch(); // signed out from the start
    windows.calls.clear();
    Q_EMIT auth->isAuthenticatedChanged(); // a repeat of the same value
    settle();
    EXPECT_TRUE(windows.calls.isEmpty());
}

TEST_F(AppDelegateTest, QuitDuringDictationCancelsItAndReleasesTheHotkey)
{
    launchSignedIn(/*permissionsGranted=*/true);
    pressHotkey();
    ASSERT_TRUE(sessionRunning());

    delegate->quitApp();
    EXPECT_EQ(terminations, 1);
    delegate->handleWillTerminate(); // what the application calls on its way out

    EXPECT_FALSE(sessionRunning());
    EXPECT_EQ(appState.currentMode(), VoiceMode::idle);
    EXPECT_EQ(keyboard->liveTaps(), 0);
}

// The practice lessons may start the hotkey during onboarding, but never for a user who
// is not signed in, and a sign-out during onboarding takes it away again.
TEST_F(AppDelegateTest, DuringOnboardingTheHotkeyWorksOnlyWhileSignedIn)
{
    launch(); // first run, signed out
    Q_EMIT windows.tutorialActivated();
    EXPECT_FALSE(delegate->sessionDriverStarted());
    pressHotkey();
    EXPECT_FALSE(sessionRunning());
    releaseHotkey();

    delegate->handleOpenURLs({aliceSignInCallback()});
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    Q_EMIT windows.tutorialActivated();
    EXPECT_TRUE(delegate->sessionDriverStarted());
    pressHotkey();
    EXPECT_TRUE(sessionRunning());

    windows.calls.clear();
    signOut();
    EXPECT_FALSE(sessionRunning());
    EXPECT_FALSE(delegate->sessionDriverStarted());
    EXPECT_EQ(keyboard->liveTaps(), 0);
    // Onboarding leads the way back to sign-in: the shell opens no window of its own.
    EXPECT_TRUE(windows.calls.isEmpty());
}

TEST_F(AppDelegateTest, FinishingOnboardingFadesItsWindowThenOpensHome)
{
    storeAlicesSession();
    launch();
    ASSERT_TRUE(windows.isVisible(ShellWindow::onboarding));
    Q_EMIT windows.onboardingFinished();
    EXPECT_TRUE(appState.onboardingCompleted());
    EXPECT_TRUE(delegate->sessionDriverStarted());
    settle();
    EXPECT_FALSE(windows.exists(ShellWindow::main)) << "the main window waits for the fade";

    windows.endFade();
    settle();
    EXPECT_FALSE(windows.exists(ShellWindow::onboarding));
    EXPECT_TRUE(windows.isVisible(ShellWindow::main));
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::dashboard);

    // A second completion without a window finishes at once.
    windows.calls.clear();
    Q_EMIT windows.onboardingFinished();
    settle();
    EXPECT_EQ(windows.calls, QStringList{"front main"});
}

TEST_F(AppDelegateTest, CallbackUrlsOfExactlyOurSchemeSignInAndBringTheWindowForward)
{
    appState.setOnboardingCompleted(true);
    launch();
    const QString callback = aliceSignInCallback();
    windows.calls.clear();

    // A scheme that differs only in case is not ours.
    QString wrongCase = callback;
    wrongCase.replace(0, 5, "Velmo");
    delegate->handleOpenURLs({wrongCase, "https://example.com/?code=1", "velmo"});
    settle();
    EXPECT_TRUE(windows.calls.isEmpty());
    EXPECT_FALSE(auth->isAuthenticated());

    delegate->handleOpenURLs({callback});
    EXPECT_EQ(windows.calls, QStringList{"front signIn forced"});
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    EXPECT_TRUE(finish(*oauth).isSuccess());
}

TEST_F(AppDelegateTest, CallbackWithoutSignInServiceStillBringsTheWindowForward)
{
    appState.setOnboardingCompleted(true);
    launch(/*withSignInService=*/false);
    windows.calls.clear();
    delegate->handleOpenURLs({"velmo://auth-callback?code=abc", "velmo://other"});
    EXPECT_EQ(windows.calls, (QStringList{"front signIn forced", "front signIn forced"}));
}

TEST_F(AppDelegateTest, CallbackDuringOnboardingFloatsTheOnboardingWindowAgain)
{
    launch();
    windows.windows[ShellWindow::onboarding].floating = false;
    windows.calls.clear();
    delegate->handleOpenURLs({"velmo://auth-callback?code=abc"});
    EXPECT_EQ(windows.calls, QStringList{"front onboarding forced"});
    EXPECT_TRUE(windows.windows[ShellWindow::onboarding].floating);
}

TEST_F(AppDelegateTest, ReopenAndMainWindowRequestsLandOnTheUnfinishedStep)
{
    appState.setOnboardingCompleted(true);
    launch();
    windows.orderOut(ShellWindow::signIn);
    windows.calls.clear();

    EXPECT_TRUE(delegate->handleReopen(false));
    delegate->openSettingsTab();
    EXPECT_EQ(windows.calls, (QStringList{"front signIn", "front signIn"}));
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::settings);

    // A second start while the window is open but buried brings it forward too.
    windows.calls.clear();
    EXPECT_TRUE(delegate->handleReopen(true));
    EXPECT_EQ(windows.calls, (QStringList{"front signIn forced"}));
}

// Signed in with both permissions, start-up shows no window: the tray is the way in. On a
// desktop without a tray that would leave the app running unseen, so the window shows.
TEST_F(AppDelegateTest, WithoutATrayAStartUpThatShowsNoWindowShowsTheMainWindow)
{
    trayShown = false;
    launchSignedIn(/*permissionsGranted=*/true);
    EXPECT_TRUE(windows.isVisible(ShellWindow::main));
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::dashboard);
    pressHotkey();
    EXPECT_TRUE(sessionRunning()) << "the driver runs as with a tray";
}
