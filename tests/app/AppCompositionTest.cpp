// The composition root over in-process models and local fakes of the backend and the
// sign-in service: what the running app does at start and when the user signs out.
#include "AppModels.h"

#include "main/MainWindowModel.h"
#include "core/HotkeyBinding.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/SignInViewModel.h"
#include "platform/InMemoryKeyboard.h"
#include "shell/InstallerFixture.h"
#include "support/CapturedLog.h"
#include "support/QmlWarnings.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class AppCompositionTest : public ::testing::Test, protected AppModels {
protected:
    // A window the shell released goes with the event loop's deferred deletes, which no
    // loop here runs at the right level: they are sent by hand, so nothing outlives the test.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

TEST_F(AppCompositionTest, StartRestoresTheSessionAndFetchesTheUsersLanguages)
{
    AppComposition app(models(), config());
    storeAlicesSession();
    startUp(app);

    EXPECT_TRUE(app.auth().isAuthenticated());
    EXPECT_EQ(app.auth().displayName(), "Alice");
    EXPECT_EQ(cycleOf(app), (QStringList{"auto", "de", "fr"}));
    ASSERT_EQ(backend.requestsTo(languagesPath).size(), 1u);
    // The backend request carries the restored session's token.
    EXPECT_TRUE(backend.requestsTo(languagesPath).front().header("Authorization").startsWith("Bearer "));
    // Launch at login is on by default and the permission states are copied.
    EXPECT_EQ(loginItem->status(), LoginItem::Status::enabled);
    EXPECT_TRUE(app.appState().hasMicPermission());
    EXPECT_FALSE(app.appState().hasAccessibilityPermission());
}

// Waiting in the tray, the app has nothing to do and sets no timer: what polls (the
// permissions on the main window's pages) runs only while its view is open. With no tray
// on this test platform the start shows the main window; the user closes it.
TEST_F(AppCompositionTest, ClosedToTheTrayTheAppSetsNoTimer)
{
    AppComposition app(models(), config());
    storeAlicesSession();
    startUp(app);
    ASSERT_TRUE(app.auth().isAuthenticated());
    QQuickView *main = app.windows().view(ShellWindow::main);
    ASSERT_TRUE(main && main->isVisible());

    main->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(app.windows().anyVisible());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// A copy that starts from outside its install place only installs itself: it restores no
// session, and its log says nothing of one.
TEST_F(AppCompositionTest, ACopyThatInstallsItselfSaysNothingOfASession)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    PlatformServices platform = models();
    platform.installFacts = [&root] {
        InstallFacts facts;
        facts.bundleIdentifier = QStringLiteral(VELMO_APP_ID);
        facts.currentBundlePath = root.filePath("Downloads/velmo-1.2.0");
        facts.destinationBundlePath = facts.resolvedDestinationPath = root.filePath("place/VelmoRire");
        return facts;
    };
    platform.processes = std::make_unique<RecordingProcessRunner>();
    platform.runningCopies = std::make_unique<ModelRunningCopies>();
    AppComposition app(std::move(platform), config());
    storeAlicesSession();
    CapturedLog log;
    startUp(app);

    ASSERT_TRUE(app.delegate().installPreflightRunning());
    EXPECT_FALSE(app.auth().isAuthenticated());
    const QStringList lines = CapturedLog::texts(QtInfoMsg);
    EXPECT_TRUE(lines.filter("Session restored").isEmpty()) << lines.join('\n').toStdString();
}

TEST_F(AppCompositionTest, SignedOutStartAsksTheBackendNothing)
{
    AppComposition app(models(), config());
    startUp(app);

    EXPECT_FALSE(app.auth().isAuthenticated());
    EXPECT_TRUE(backend.requestsTo(languagesPath).empty());
    EXPECT_EQ(app.languages().configuration(), LanguageConfigurationCache::builtInConfiguration());
}

// A signed-out user starts a browser sign-in from the sign-in window; the callback URL
// leads on to the main window's Home page. On a desktop without any keyring the session
// cannot be saved for the next start, and the main window says so, once, above the page.
TEST_F(AppCompositionTest, ASignInStartedFromTheSignInViewLeadsToHome)
{
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "with a keyring" : "without any keyring");
        QmlWarnings warnings;
        AppComposition app(models(), config());
        if (!keyring)
            sessions->setChangeFailure(std::make_exception_ptr(
                SessionStoreUnavailable("Secret store: not provided by any .service files (no Secret Service on the session bus)")));
        startUp(app);
        QQuickView *signIn = app.windows().view(ShellWindow::signIn);
        ASSERT_TRUE(signIn && signIn->rootObject());
        auto *signInModel = qvariant_cast<SignInViewModel *>(signIn->rootObject()->property("viewModel"));
        ASSERT_TRUE(signInModel);

        signInModel->signInWithGoogle();
        ASSERT_TRUE(waitUntil([&] { return !opener->opened().isEmpty(); }));
        const QUrl redirected = auth.browse(opener->opened().last(), aliceId);
        app.delegate().handleOpenURLs({"velmo://auth-callback?code=" + QUrlQuery(redirected).queryItemValue("code")});

        ASSERT_TRUE(waitUntil([&] {
            QQuickView *main = app.windows().view(ShellWindow::main);
            return main && main->isVisible() && !app.windows().exists(ShellWindow::signIn);
        }));
        QQuickView *main = app.windows().view(ShellWindow::main);
        ASSERT_TRUE(main->rootObject());
        EXPECT_EQ(main->rootObject()->property("mainWindow").value<MainWindowModel *>()->accountInitial(), "A");
        EXPECT_EQ(app.appState().selectedSidebarTab(), SidebarTab::dashboard);
        settle();
        auto *notice = main->rootObject()->findChild<QQuickItem *>("sessionNotSaved");
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->isVisible(), !keyring);
        if (!keyring)
            EXPECT_TRUE(notice->property("message").toString().contains("install gnome-keyring"));
        // The offscreen platform's notes on raising and fading windows are not the views',
        // nor the log's lines on what the keyring did not keep.
        QStringList viewWarnings = warnings.messages();
        viewWarnings.removeIf([](const QString &message) {
            return message.startsWith("This plugin does not support") || message.contains(" the secret store: ");
        });
        EXPECT_TRUE(viewWarnings.isEmpty()) << viewWarnings.join('\n').toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A first start: the onboarding window leads a signed-in user from the permissions through
// every step to Home, and the session driver runs from the practice lessons on.
TEST_F(AppCompositionTest, AFirstStartWalksThroughOnboardingToHome)
{
    backend.route("POST", languagesPath, [](const HttpRequest &request) {
        const OutputLanguageConfiguration saved{"2026-06-01-a", OutputLanguageConfiguration::builtInLanguages(),
                                                OutputLanguagePreferences::fromJson(QJsonDocument::fromJson(request.body).object())
                                                    .value_or(OutputLanguagePreferences{})};
        return HttpResponse::json(200, saved.toJsonData());
    });
    QmlWarnings warnings;
    PlatformServices platform = models();
    preferences->remove("onboardingCompleted");
    AppComposition app(std::move(platform), config());
    storeAlicesSession();
    startUp(app);
    QQuickView *window = app.windows().view(ShellWindow::onboarding);
    ASSERT_TRUE(window && window->rootObject() && window->isVisible());
    OnboardingController &flow = app.onboarding();
    ASSERT_EQ(flow.step(), OnboardingStep::permissions); // signed in, Accessibility missing
    flow.requestAccessibility();
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowStaysOnTopHint)); // lowered for the settings

    permissions->accessibility = true;
    clock.advanceSeconds(1);
    ASSERT_EQ(flow.step(), OnboardingStep::hotkey);
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint)); // raised when both are granted
    keyboard->tap(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    flow.nextTapped(onboardingStepIndex(OnboardingStep::hotkey));
    ASSERT_EQ(flow.step(), OnboardingStep::languageSetup);
    flow.nextTapped(onboardingStepIndex(OnboardingStep::languageSetup));
    ASSERT_TRUE(waitUntil([&] { return flow.step() == OnboardingStep::tutorial; }));
    EXPECT_TRUE(app.delegate().sessionDriverStarted());

    const int tutorial = onboardingStepIndex(OnboardingStep::tutorial);
    while (flow.step() == OnboardingStep::tutorial)
        flow.lessonForwardTapped(tutorial);
    ASSERT_EQ(flow.step(), OnboardingStep::closing);
    flow.finish();
    ASSERT_TRUE(waitUntil([&] {
        QQuickView *main = app.windows().view(ShellWindow::main);
        return main && main->isVisible() && !app.windows().exists(ShellWindow::onboarding);
    }));
    EXPECT_TRUE(app.appState().onboardingCompleted());
    EXPECT_EQ(app.appState().selectedSidebarTab(), SidebarTab::dashboard);
    QStringList viewWarnings = warnings.messages();
    viewWarnings.removeIf([](const QString &message) { return message.startsWith("This plugin does not support"); });
    EXPECT_TRUE(viewWarnings.isEmpty()) << viewWarnings.join('\n').toStdString();
}

// The next user to sign in on this computer must not inherit the last one's cycle.
TEST_F(AppCompositionTest, SignOutClearsThePerUserLanguageCycle)
{
    AppComposition app(models(), config());
    storeAlicesSession();
    startUp(app);
    ASSERT_EQ(cycleOf(app), (QStringList{"auto", "de", "fr"}));

    finish(start([&app](CancellationToken token) { return app.auth().signOut(token); })).take();
    settle(); // the shell's reaction and the secret store's write run on later passes

    EXPECT_FALSE(app.auth().isAuthenticated());
    EXPECT_EQ(app.languages().configuration().userPreferences,
              LanguageConfigurationCache::builtInConfiguration().userPreferences);
    EXPECT_TRUE(app.languages().isStale()); // the next sign-in fetches that user's own
}
