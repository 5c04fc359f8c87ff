// The real AuthManager against the local fake sign-in service, on a manual clock, with the
// browser faked by a recording opener: the test plays the browser (FakeAuthService::browse)
// and hands the callback URL back as the desktop would.
#pragma once

#include "core/AuthManager.h"
#include "core/AuthSession.h"
#include "fakes/FakeAuthService.h"
#include "platform/SessionStore.h"
#include "platform/UrlOpener.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace Velmo::Testing {

class SignInFixture : public ::testing::Test {
public:
    static inline const QString aliceId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");

    SignInFixture() { authService.addUser({aliceId, "alice@example.com", {}}); }
    ~SignInFixture() override { settle(); }

    AppConfig config(bool withSignInService = true) const
    {
        QVariantMap values{{"VelmoURLScheme", "velmo"}};
        if (withSignInService)
            values.insert(authService.configValues());
        return AppConfig(values);
    }

    AuthManager &makeAuth(bool withSignInService = true)
    {
        auth = std::make_unique<AuthManager>(AuthManager::Services{sessions, opener, clock}, config(withSignInService));
        return *auth;
    }

    // Alice signed in earlier: the launch-time restore brings her session back.
    void restoreAlicesSession()
    {
        const AuthSession session = AuthSession::fromTokenResponse(authService.issueSession(aliceId), clock.now());
        sessions.setValue("session", session.toStorage());
        finish(start([this](CancellationToken token) { return auth->restoreSession(token); })).take();
        settle();
    }

    // The browser page the app opened last, once it is open.
    QUrl waitForBrowser(qsizetype alreadyOpened)
    {
        EXPECT_TRUE(waitUntil([&] { return opener.opened().size() > alreadyOpened; }));
        return opener.opened().isEmpty() ? QUrl() : opener.opened().last();
    }

    // Alice signs in on `page`; the callback URL reaches the app.
    void completeInBrowser(const QUrl &page)
    {
        const QUrl redirected = authService.browse(page, aliceId);
        deliverCallback(QUrl("velmo://auth-callback?code=" + QUrlQuery(redirected).queryItemValue("code")));
    }

    void deliverCallback(const QUrl &url)
    {
        finish(start([this, url](CancellationToken token) { return auth->handleAuthCallback(url, token); })).take();
        settle();
    }

    FakeAuthService authService;
    InMemorySessionStore sessions;
    RecordingUrlOpener opener;
    ManualClock clock;
    std::unique_ptr<AuthManager> auth;
};

} // namespace Velmo::Testing
