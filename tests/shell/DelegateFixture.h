// The application delegate over the real session driver (on the model keyboard, see
// session/SessionDriverFixture.h), the real sign-in service client against the local fake,
// permissions the test sets and the recording windows. Alice can be signed in before
// start-up (a stored session) or through a browser sign-in whose callback URL the test
// hands to the delegate.
#pragma once

#include "core/AuthManager.h"
#include "core/AuthSession.h"
#include "core/PromptTemplateCache.h"
#include "fakes/FakeAuthService.h"
#include "platform/PermissionChecks.h"
#include "platform/SessionStore.h"
#include "platform/UrlOpener.h"
#include "session/SessionDriverFixture.h"
#include "shell/AppDelegate.h"
#include "shell/RecordingShellWindows.h"

#include <QUrlQuery>

namespace Velmo::Testing {

class DelegateFixture : public ::testing::Test, public SessionDriverRig {
public:
    static inline const QString aliceId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");

    DelegateFixture() { authService.addUser({aliceId, "alice@example.com", {}}); }
    ~DelegateFixture() override
    {
        delegate.reset();
        settle();
    }

    AppConfig config(bool withSignInService = true) const
    {
        QVariantMap values{{"VelmoURLScheme", "velmo"}};
        if (withSignInService)
            values.insert(authService.configValues());
        return AppConfig(values);
    }

    // Alice signed in during an earlier run.
    void storeAlicesSession()
    {
        const AuthSession session = AuthSession::fromTokenResponse(authService.issueSession(aliceId), clock.now());
        sessions.setValue("session", session.toStorage());
    }

    void makeDelegate(bool withSignInService = true)
    {
        auth = std::make_unique<AuthManager>(AuthManager::Services{sessions, opener, clock}, config(withSignInService));
        promptTemplates = std::make_unique<PromptTemplateCache>(
            store, *auth, PromptTemplateCacheSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock});
        delegate = std::make_unique<AppDelegate>(AppDelegateServices{
            .appState = appState,
            .auth = *auth,
            .languages = languages,
            .promptTemplates = *promptTemplates,
            .permissions = permissions,
            .activation = activation,
            .windows = windows,
            .makeSessionDriver =
                [this] {
                    startupSteps << "driver";
                    return std::move(driver);
                },
            .setUpStatusItem =
                [this] {
                    startupSteps << (loginItem.status() == LoginItem::Status::enabled ? "tray after login item"
                                                                                       : "tray before login item");
                },
            .trayIconShown = [this] { return trayShown; },
            .terminate = [this] { ++terminations; },
            .urlScheme = "velmo",
            .runInstallerPreflight = [this] { return preflightTakesOver; },
        });
    }

    // Launch, then the restore and routing.
    void launch(bool withSignInService = true)
    {
        makeDelegate(withSignInService);
        delegate->willFinishLaunching();
        delegate->finishLaunching();
        if (delegate->startupTask())
            finish(*delegate->startupTask()).take();
        settle();
    }

    // A returning user, signed in, with the permissions given: start-up runs the driver.
    void launchSignedIn(bool permissionsGranted)
    {
        appState.setOnboardingCompleted(true);
        permissions.microphone = permissions.accessibility = permissionsGranted;
        storeAlicesSession();
        launch();
    }

    // What the browser and the backend's redirect page give back for a sign-in.
    QString aliceSignInCallback()
    {
        const qsizetype opened = opener.opened().size();
        oauth = start([this](CancellationToken token) {
            return auth->signInWithOAuth(OAuthProvider::google, {}, token);
        });
        EXPECT_TRUE(waitUntil([&] { return opener.opened().size() > opened; }));
        const QUrl redirected = authService.browse(opener.opened().last(), aliceId);
        return "velmo://auth-callback?code=" + QUrlQuery(redirected).queryItemValue("code");
    }

    void signOut()
    {
        finish(start([this](CancellationToken token) { return auth->signOut(token); })).take();
        settle();
    }

    Orchestrator &sessionDriver() { return *delegate->sessionDriver(); }
    bool sessionRunning() { return delegate->sessionDriver()->activeLifecycle() != nullptr; }

    FakeAuthService authService;
    InMemorySessionStore sessions;
    RecordingUrlOpener opener;
    InMemoryPermissionChecks permissions;
    RecordingShellWindows windows;
    std::unique_ptr<AuthManager> auth;
    std::unique_ptr<PromptTemplateCache> promptTemplates;
    std::unique_ptr<AppDelegate> delegate;
    std::optional<TaskHandle<void>> oauth;
    QStringList startupSteps;
    int terminations = 0;
    bool preflightTakesOver = false;
    // Whether the desktop has a tray showing our icon.
    bool trayShown = true;
};

} // namespace Velmo::Testing
