#include "core/AppConfig.h"
#include "core/AuthManager.h"
#include "core/AuthServiceClient.h"
#include "core/AuthSession.h"
#include "fakes/FakeAuthService.h"
#include "foundation/VelmoError.h"
#include "platform/SessionStore.h"
#include "platform/UrlOpener.h"
#include "support/CapturedLog.h"
#include "support/ErrorOf.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

const QString aliceId = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString aliceLower = aliceId.toLower();

template<class Fn>
auto run(Fn fn)
{
    return finish(start(std::move(fn))).take();
}

template<class T>
bool endedCancelled(const Outcome<T> &outcome)
{
    return isCancellation(outcome.error());
}

const QString userConfigFile = "/home/user/.config/app.velmo/velmo.json";

QVariantMap configurationValues(const QString &serviceAddress, const QString &anonKey)
{
    return {
        {"SupabaseScheme", "http"},
        {"SupabaseURL", serviceAddress},
        {"SupabaseAnonKey", anonKey},
        {"VelmoAPIScheme", "https"},
        {"VelmoAPIBaseURL", "api.velmo.test"},
        {"VelmoURLScheme", "velmo"},
    };
}

AppConfig configuration(const FakeAuthService &service)
{
    return AppConfig(configurationValues(service.hostAndPort(), service.anonKey()), userConfigFile);
}

} // namespace

class AuthManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.addUser({aliceId, "alice@example.com", {{"full_name", "Alice Meta"}}});
        service.setProfile({{"id", aliceLower},
                            {"display_name", "Alice"},
                            {"avatar_url", QJsonValue::Null},
                            {"native_language", "de"},
                            {"country", "DE"}});
        QObject::connect(&auth, &AuthManager::isLoadingChanged, [this] { loadingChanges.push_back(auth.isLoading()); });
    }
    void TearDown() override
    {
        settle();
    }

    // A session stored by an earlier run, expiring `expiresIn` seconds from now.
    AuthSession seedSession(int expiresIn = 3600)
    {
        service.setExpiresIn(expiresIn);
        const AuthSession session = AuthSession::fromTokenResponse(service.issueSession(aliceId), clock.now());
        service.setExpiresIn(3600);
        store.setValue("session", session.toStorage());
        return session;
    }
    // The secret store as the next start would find it. Saves and removals run behind the
    // operation that queued them, so they are let finish first (the in-memory store answers
    // at once unless a test holds its changes).
    const QHash<QString, QByteArray> &storedValues() const
    {
        settle();
        return store.values();
    }
    std::optional<AuthSession> storedSession() const
    {
        const auto &values = storedValues();
        return values.contains("session") ? AuthSession::fromStorage(values.value("session")) : std::nullopt;
    }
    size_t refreshRequests() const
    {
        size_t count = 0;
        for (const auto &request : service.http().requests())
            count += request.target == "/auth/v1/token?grant_type=refresh_token";
        return count;
    }
    TaskHandle<void> startBrowserSignIn(OAuthProvider provider = OAuthProvider::google)
    {
        const qsizetype opened = opener.opened().size();
        auto task = start([this, provider](CancellationToken token) {
            return auth.signInWithOAuth(provider, {{"prompt", "select_account"}}, token);
        });
        EXPECT_TRUE(waitUntil([&] { return opener.opened().size() > opened; }));
        return task;
    }
    // What the backend's redirect page does: hand the code to the app through its scheme.
    static QUrl appCallback(const QUrl &redirectedTo)
    {
        return QUrl("velmo://auth-callback?code=" + QUrlQuery(redirectedTo).queryItemValue("code"));
    }
    void handleCallback(const QUrl &url)
    {
        run([&](CancellationToken token) { return auth.handleAuthCallback(url, token); });
    }
    void expectSignedInAsAlice()
    {
        EXPECT_TRUE(auth.isAuthenticated());
        EXPECT_EQ(auth.currentUserId(), aliceLower);
        EXPECT_EQ(auth.userEmail(), "alice@example.com");
        EXPECT_EQ(auth.displayName(), "Alice"); // the row wins over the metadata
        EXPECT_EQ(auth.nativeLanguage(), "de");
        EXPECT_EQ(auth.country(), "DE");
        ASSERT_TRUE(auth.cachedProfile());
        EXPECT_EQ(auth.cachedProfile()->id, aliceLower);
    }
    void expectSignedOut()
    {
        EXPECT_FALSE(auth.isAuthenticated());
        EXPECT_FALSE(auth.currentUserId());
        EXPECT_FALSE(auth.userEmail());
        EXPECT_FALSE(auth.displayName());
        EXPECT_FALSE(auth.country());
        EXPECT_FALSE(auth.cachedProfile());
    }

    FakeAuthService service;
    InMemorySessionStore store;
    RecordingUrlOpener opener;
    ManualClock clock;
    AuthManager auth{{store, opener, clock}, configuration(service)};
    std::vector<bool> loadingChanges;
};

// Without a usable service address and key, signing in fails with a message that says
// what to set and where, and nothing else happens.
TEST(AuthConfiguration, MissingOrUnusableConfigurationSwitchesSignInOff)
{
    const QString keyMissing = "The sign-in service key is not set. Put it in " + userConfigFile +
                               " as \"SupabaseAnonKey\", or set the environment variable VELMO_AUTH_KEY.";
    const QString addressMissing = "The sign-in service address is missing or not a web address. Put it in " +
                                   userConfigFile +
                                   " as \"SupabaseScheme\" and \"SupabaseURL\", or set the environment variables "
                                   "VELMO_AUTH_SCHEME and VELMO_AUTH_URL.";
    struct Case {
        const char *name;
        QString address;
        QString key;
        QString scheme;
        QString message;
    };
    const Case cases[] = {
        {"no service URL", "", "key", "http", addressMissing},
        {"no public key", "127.0.0.1:9", "", "http", keyMissing},
        {"nothing set", "", "", "", keyMissing},
        {"not a web URL", "127.0.0.1:9", "key", "ftp", addressMissing},
        {"unparsable URL", "exa mple[.com", "key", "https", addressMissing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap values = configurationValues(c.address, c.key);
        values.insert("SupabaseScheme", c.scheme);
        InMemorySessionStore store;
        RecordingUrlOpener opener;
        ManualClock clock;
        AuthManager auth({store, opener, clock}, AppConfig(values, userConfigFile));
        int loadingChanges = 0;
        QObject::connect(&auth, &AuthManager::isLoadingChanged, [&] { ++loadingChanges; });

        EXPECT_EQ(auth.client(), nullptr);
        const auto link = finish(start([&](CancellationToken t) { return auth.sendMagicLink("a@b.c", t); }));
        EXPECT_EQ(velmoErrorOf(link), VelmoError::configMissing(c.message));
        EXPECT_EQ(velmoErrorOf(link)->errorDescription(), "Configuration missing: " + c.message);
        const auto browser = finish(start([&](CancellationToken t) { return auth.signInWithOAuth(OAuthProvider::apple, {}, t); }));
        EXPECT_EQ(velmoErrorOf(browser), VelmoError::configMissing(c.message));
        run([&](CancellationToken t) { return auth.restoreSession(t); });
        EXPECT_EQ(run([&](CancellationToken t) { return auth.accessToken(t); }), std::nullopt);
        EXPECT_EQ(run([&](CancellationToken t) { return auth.refreshSession(t); }), std::nullopt);
        EXPECT_EQ(loadingChanges, 0);
        EXPECT_TRUE(opener.opened().isEmpty());
    }
}

// --- restore -------------------------------------------------------------------------

TEST_F(AuthManagerTest, RestoreRenewsTheStoredSessionAndLoadsTheProfile)
{
    const AuthSession earlier = seedSession();
    run([&](CancellationToken t) { return auth.restoreSession(t); });

    expectSignedInAsAlice();
    EXPECT_EQ(loadingChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(refreshRequests(), 1u);
    const auto stored = storedSession();
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->refreshToken, earlier.refreshToken);
    EXPECT_TRUE(service.isRefreshTokenUsable(stored->refreshToken));

    const auto refresh = service.http().requestsTo("/auth/v1/token").front();
    EXPECT_EQ(refresh.header("apikey"), "test-anon-key");
    EXPECT_EQ(QJsonDocument::fromJson(refresh.body).object().value("refresh_token").toString(), earlier.refreshToken);
    const auto select = service.http().requestsTo("/rest/v1/profiles").front();
    EXPECT_EQ(select.header("authorization"), "Bearer " + stored->accessToken.toUtf8());
    EXPECT_EQ(QUrlQuery(select.url()).queryItemValue("id"), "eq." + aliceLower);
}

TEST_F(AuthManagerTest, RestoreWithoutAStoredSessionEndsSignedOut)
{
    run([&](CancellationToken t) { return auth.restoreSession(t); });
    expectSignedOut();
    EXPECT_EQ(loadingChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(service.http().requests().empty());
}

TEST_F(AuthManagerTest, RestoreRefusedByTheServiceSignsOutEverywhere)
{
    // The session ended elsewhere (a sign-out on another device, an administrator).
    seedSession();
    service.revokeSessions(aliceId);
    run([&](CancellationToken t) { return auth.restoreSession(t); });

    expectSignedOut();
    EXPECT_FALSE(storedValues().contains("session"));
    EXPECT_FALSE(loadingChanges.empty());
    EXPECT_FALSE(auth.isLoading());
}

TEST_F(AuthManagerTest, RestoreWhileOfflineKeepsTheSessionAndRenewsItLater)
{
    const AuthSession earlier = seedSession();
    service.setOffline(true);
    run([&](CancellationToken t) { return auth.restoreSession(t); });

    // Still signed in from the stored session, which is kept as it was.
    EXPECT_TRUE(auth.isAuthenticated());
    EXPECT_EQ(auth.currentUserId(), aliceLower);
    EXPECT_EQ(auth.displayName(), "Alice Meta");
    EXPECT_FALSE(auth.cachedProfile());
    EXPECT_FALSE(auth.isLoading());
    EXPECT_EQ(storedSession(), earlier);
    EXPECT_TRUE(service.isRefreshTokenUsable(earlier.refreshToken));

    // Still offline at the first retry; the next one, 60 s later, gets through. The retry
    // fails on a real socket: time moves on only once its request reached the service and
    // the next retry is scheduled. The request's own deadline is a timer too, so the wait
    // is for two new timers (that deadline, then the next retry) with only one left.
    const size_t before = refreshRequests();
    const int timersBefore = clock.timersStarted();
    clock.advance(30s);
    ASSERT_TRUE(waitUntil([&] {
        return refreshRequests() > before && clock.timersStarted() >= timersBefore + 2 && clock.pendingTimers() == 1;
    }));
    EXPECT_TRUE(auth.isAuthenticated());
    service.setOffline(false);
    clock.advance(59s);
    settle();
    EXPECT_FALSE(auth.cachedProfile());
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return auth.cachedProfile().has_value(); }));
    expectSignedInAsAlice();
    EXPECT_NE(storedSession()->refreshToken, earlier.refreshToken);
}

// --- e-mail link ---------------------------------------------------------------------

TEST_F(AuthManagerTest, MagicLinkSignsInWhenItsCallbackArrivesEvenAfterARestart)
{
    run([&](CancellationToken t) { return auth.sendMagicLink("alice@example.com", t); });
    EXPECT_EQ(loadingChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(auth.isAuthenticated());

    const auto request = service.http().requestsTo("/auth/v1/otp").front();
    EXPECT_EQ(QUrlQuery(request.url()).queryItemValue("redirect_to", QUrl::FullyDecoded), "velmo://auth-callback");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("email"), "alice@example.com");
    EXPECT_EQ(body.value("create_user"), true);
    EXPECT_EQ(body.value("code_challenge_method"), "s256");
    EXPECT_EQ(body.value("code_challenge").toString().size(), 43);
    EXPECT_EQ(request.header("apikey"), "test-anon-key");

    // The app was restarted before the user opened the e-mail.
    AuthManager restarted({store, opener, clock}, configuration(service));
    int restartedLoadingChanges = 0;
    QObject::connect(&restarted, &AuthManager::isLoadingChanged, [&] { ++restartedLoadingChanges; });
    const QUrl link("velmo://auth-callback?code=" + service.magicLinkCode("alice@example.com"));
    run([&](CancellationToken t) { return restarted.handleAuthCallback(link, t); });

    EXPECT_TRUE(restarted.isAuthenticated());
    EXPECT_EQ(restarted.country(), "DE");
    EXPECT_EQ(restartedLoadingChanges, 0);
    EXPECT_TRUE(storedSession());
    EXPECT_FALSE(storedValues().contains("pkce-code-verifier")); // used up
}

TEST_F(AuthManagerTest, MagicLinkFailureIsPassedOnUnchanged)
{
    service.http().script("POST", "/auth/v1/otp",
                          {HttpResponse::json(429, R"({"code":429,"error_code":"over_email_send_rate_limit",)"
                                                   R"("msg":"Email rate limit exceeded"})")});
    const auto outcome = finish(start([&](CancellationToken t) { return auth.sendMagicLink("alice@example.com", t); }));
    EXPECT_EQ(velmoErrorOf(outcome), VelmoError::apiError("Email rate limit exceeded"));
    EXPECT_EQ(loadingChanges, (std::vector<bool>{true, false}));
}

// --- browser sign-in -----------------------------------------------------------------

TEST_F(AuthManagerTest, BrowserSignInCompletesThroughTheCallback)
{
    auto signIn = startBrowserSignIn();
    EXPECT_TRUE(auth.isLoading());
    EXPECT_FALSE(signIn.isFinished());

    const QUrl authorize = opener.opened().front();
    EXPECT_EQ(authorize.path(), "/auth/v1/authorize");
    const QUrlQuery query(authorize);
    EXPECT_EQ(query.queryItemValue("provider"), "google");
    EXPECT_EQ(query.queryItemValue("redirect_to", QUrl::FullyDecoded), "https://api.velmo.test/auth/app-redirect?scheme=velmo");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "s256");
    EXPECT_EQ(query.queryItemValue("prompt"), "select_account");

    const QUrl redirected = service.browse(authorize, aliceId);
    EXPECT_TRUE(redirected.toString().startsWith("https://api.velmo.test/auth/app-redirect?scheme=velmo&code="));
    handleCallback(appCallback(redirected));

    EXPECT_TRUE(finish(signIn).isSuccess());
    expectSignedInAsAlice();
    EXPECT_FALSE(auth.isLoading());
    settle(); // the session's save, queued behind the sign-in, ends and its deadline with it
    EXPECT_EQ(clock.pendingTimers(), 0); // the timeout went with the wait
}

TEST_F(AuthManagerTest, CancelEndsTheWaitingBrowserSignIn)
{
    auto signIn = startBrowserSignIn(OAuthProvider::apple);
    EXPECT_EQ(QUrlQuery(opener.opened().front()).queryItemValue("provider"), "apple");
    auth.cancelOAuth();
    EXPECT_TRUE(endedCancelled(finish(signIn)));
    EXPECT_FALSE(auth.isLoading());
    EXPECT_FALSE(auth.isAuthenticated());
    settle();
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Cancelling with nothing waiting only clears the loading state.
    auth.cancelOAuth();
    EXPECT_FALSE(auth.isLoading());
}

TEST_F(AuthManagerTest, SecondBrowserSignInCancelsTheFirstAndHasItsOwnTimeout)
{
    auto first = startBrowserSignIn();
    clock.advance(100s);
    auto second = startBrowserSignIn();
    EXPECT_TRUE(endedCancelled(finish(first)));
    EXPECT_EQ(opener.opened().size(), 2);
    EXPECT_TRUE(auth.isLoading());

    clock.advance(200s); // the first wait's 300 s are up: nothing happens to the second
    settle();
    EXPECT_FALSE(second.isFinished());
    EXPECT_TRUE(auth.isLoading());
    clock.advance(100s);
    EXPECT_TRUE(endedCancelled(finish(second)));
    EXPECT_FALSE(auth.isLoading());
}

TEST_F(AuthManagerTest, BrowserSignInTimesOutAfter300Seconds)
{
    auto signIn = startBrowserSignIn();
    settle();
    // The browser goes on while the laptop is closed: the wait counts suspended time.
    EXPECT_EQ(clock.pendingTimersCountingSuspend(), 1);
    clock.advance(299s);
    clock.advance(999ms);
    settle();
    EXPECT_FALSE(signIn.isFinished());
    clock.advance(1ms);
    EXPECT_TRUE(endedCancelled(finish(signIn)));
    EXPECT_FALSE(auth.isLoading());

    // A callback arriving after the time-out still signs the user in.
    handleCallback(appCallback(service.browse(opener.opened().front(), aliceId)));
    EXPECT_TRUE(auth.isAuthenticated());
    EXPECT_FALSE(auth.isLoading());
}

TEST_F(AuthManagerTest, StrayCallbacksSignNobodyIn)
{
    const QJsonObject tokens = service.issueSession(aliceId);
    const QString accessToken = tokens.value("access_token").toString();
    const QString refreshToken = tokens.value("refresh_token").toString();
    struct Case {
        const char *name;
        QUrl url;
        bool browserSignInWaits;
        QString expectedError;
    };
    const Case cases[] = {
        {"a code while no sign-in was started", QUrl("velmo://auth-callback?code=" + service.foreignCode(aliceId)), false,
         "Sign-in callback refused: no sign-in was started by this app"},
        {"tokens in the fragment", QUrl("velmo://auth-callback#access_token=" + accessToken + "&refresh_token=" + refreshToken +
                                        "&expires_in=3600&token_type=bearer"),
         true, "Sign-in callback refused: it carries tokens instead of a sign-in code"},
        {"tokens in the query", QUrl("velmo://auth-callback?access_token=" + accessToken + "&refresh_token=" + refreshToken),
         true, "Sign-in callback refused: it carries tokens instead of a sign-in code"},
        {"another program's scheme", QUrl("other://auth-callback?code=" + service.foreignCode(aliceId)), true,
         "The sign-in callback URL is not addressed to this app"},
        {"no code at all", QUrl("velmo://auth-callback?state=x"), true, "Sign-in callback refused: it carries no sign-in code"},
        {"a code of someone else's sign-in", QUrl("velmo://auth-callback?code=" + service.foreignCode(aliceId)), true,
         "code challenge does not match previously saved code verifier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.http().clearRequests();
        TaskHandle<void> signIn;
        if (c.browserSignInWaits)
            signIn = startBrowserSignIn();
        const auto verifier = storedValues().value("pkce-code-verifier");
        handleCallback(c.url);

        expectSignedOut();
        EXPECT_FALSE(storedValues().contains("session"));
        EXPECT_EQ(storedValues().value("pkce-code-verifier"), verifier); // the real callback can still come
        if (c.browserSignInWaits) {
            EXPECT_EQ(velmoErrorOf(finish(signIn)), VelmoError::apiError(c.expectedError));
            EXPECT_FALSE(auth.isLoading());
        } else {
            EXPECT_TRUE(service.http().requestsTo("/auth/v1/token").empty());
        }
    }

    // The sign-in the app did start still completes.
    auto signIn = startBrowserSignIn();
    handleCallback(appCallback(service.browse(opener.opened().back(), aliceId)));
    EXPECT_TRUE(finish(signIn).isSuccess());
    expectSignedInAsAlice();
}

TEST_F(AuthManagerTest, ServiceErrorInTheCallbackEndsTheWaitWithIt)
{
    auto signIn = startBrowserSignIn();
    handleCallback(QUrl("velmo://auth-callback?error=access_denied&error_description=The+user+denied+access"));
    EXPECT_EQ(velmoErrorOf(finish(signIn)), VelmoError::apiError("The user denied access"));
    EXPECT_FALSE(auth.isLoading());
    expectSignedOut();
}

// --- tokens --------------------------------------------------------------------------

TEST_F(AuthManagerTest, AccessTokenIsRenewedOnlyWhenItExpiresWithin30Seconds)
{
    struct Case {
        int expiresIn;
        bool renewed;
    };
    for (const auto &c : {Case{29, true}, Case{30, false}, Case{3600, false}}) {
        SCOPED_TRACE(c.expiresIn);
        AuthManager auth({store, opener, clock}, configuration(service)); // a fresh start reads the stored session
        const AuthSession seeded = seedSession(c.expiresIn);
        const size_t before = refreshRequests();
        const auto token = run([&](CancellationToken t) { return auth.accessToken(t); });
        ASSERT_TRUE(token);
        EXPECT_EQ(*token != seeded.accessToken, c.renewed);
        EXPECT_EQ(refreshRequests() - before, c.renewed ? 1u : 0u);
        EXPECT_EQ(storedSession()->accessToken, *token);
        EXPECT_FALSE(auth.isAuthenticated()); // this path leaves the published state alone
    }
}

TEST_F(AuthManagerTest, AccessTokenWithoutSessionOrWithARefusedRefreshIsNone)
{
    EXPECT_EQ(run([&](CancellationToken t) { return auth.accessToken(t); }), std::nullopt);
    seedSession(10);
    service.revokeSessions(aliceId);
    EXPECT_EQ(run([&](CancellationToken t) { return auth.accessToken(t); }), std::nullopt);
    EXPECT_EQ(run([&](CancellationToken t) { return auth.refreshSession(t); }), std::nullopt);
}

TEST_F(AuthManagerTest, ParallelCallersShareOneRefresh)
{
    // Several backend requests at once find the token about to expire, and two of them
    // got a 401: all of them must share one refresh, since a spent refresh token ends
    // the whole session at the service.
    seedSession(5);
    std::vector<TaskHandle<std::optional<QString>>> callers;
    for (int i = 0; i < 3; ++i)
        callers.push_back(start([&](CancellationToken t) { return auth.accessToken(t); }));
    for (int i = 0; i < 2; ++i)
        callers.push_back(start([&](CancellationToken t) { return auth.refreshSession(t); }));

    std::set<QString> tokens;
    for (auto &caller : callers) {
        const auto token = finish(caller).take();
        ASSERT_TRUE(token);
        tokens.insert(*token);
    }
    EXPECT_EQ(tokens.size(), 1u);
    EXPECT_EQ(refreshRequests(), 1u);
    EXPECT_TRUE(service.isRefreshTokenUsable(storedSession()->refreshToken));
    EXPECT_EQ(storedSession()->accessToken, *tokens.begin());
    EXPECT_TRUE(auth.isAuthenticated()); // the forced refresh applies the session
}

TEST_F(AuthManagerTest, ACancelledCallerDoesNotLoseTheRotatedToken)
{
    seedSession(5);
    service.setHoldTokenAnswers(true);
    auto cancelled = start([&](CancellationToken t) { return auth.accessToken(t); });
    auto waiting = start([&](CancellationToken t) { return auth.accessToken(t); });
    ASSERT_TRUE(waitUntil([&] { return refreshRequests() == 1; }));
    cancelled.cancel();
    EXPECT_TRUE(endedCancelled(finish(cancelled)));

    service.http().releaseHeld();
    const auto token = finish(waiting).take();
    ASSERT_TRUE(token);
    EXPECT_EQ(storedSession()->accessToken, *token);
    EXPECT_TRUE(service.isRefreshTokenUsable(storedSession()->refreshToken));
    EXPECT_EQ(refreshRequests(), 1u);
}

// An operation still awaiting the service when its manager goes keeps the service client
// alive, but the clock the manager was given may go right after the manager: the request
// ends at once and leaves nothing in that clock, whenever its answer comes.
TEST_F(AuthManagerTest, AManagerThatGoesMidRequestLeavesNothingInItsClock)
{
    seedSession(5);
    service.setHoldTokenAnswers(true);
    ManualClock managersClock;
    auto manager = std::make_unique<AuthManager>(AuthManager::Services{store, opener, managersClock},
                                                 configuration(service));
    auto renewal = start([&](CancellationToken t) { return manager->accessToken(t); });
    ASSERT_TRUE(waitUntil([&] { return refreshRequests() == 1; }));
    ASSERT_EQ(managersClock.pendingTimers(), 1) << "the request's deadline";

    manager.reset();
    EXPECT_EQ(managersClock.pendingTimers(), 0);
    const int timersStarted = managersClock.timersStarted();
    service.http().releaseHeld();
    EXPECT_TRUE(endedCancelled(finish(renewal)));
    EXPECT_EQ(managersClock.timersStarted(), timersStarted);
}

// --- the secret store ----------------------------------------------------------------

// The store may never answer (an unlock prompt nobody sees), fail, or answer late. The
// renewed session is used at once, later callers do not join a stuck refresh, and the log
// says what really happened, without the secret: a save still waiting after 10 s is "not
// saved yet", and its end is logged when it comes; only a save that failed is reported.
TEST_F(AuthManagerTest, ARenewedSessionIsUsedWithoutWaitingForTheStore)
{
    struct Case {
        const char *name;
        bool hangs;
        bool fails;
    };
    int notSaved = 0;
    QObject::connect(&auth, &AuthManager::sessionNotSaved, [&] { ++notSaved; });
    for (const Case &c : {Case{"the store answers late", true, false}, Case{"the store fails", false, true},
                          Case{"the store fails late", true, true}}) {
        SCOPED_TRACE(c.name);
        Testing::CapturedLog log;
        const auto logged = [](QtMsgType type, const char *text) {
            return Testing::CapturedLog::texts(type).filter(QLatin1String(text)).size();
        };
        const auto errors = [] { return Testing::CapturedLog::texts(QtCriticalMsg); };
        const auto failure = VelmoError::permissionDenied("Secret store: locked");
        notSaved = 0;
        const AuthSession seeded = seedSession();
        store.setHoldChanges(c.hangs);
        if (c.fails && !c.hangs)
            store.setChangeFailure(failure);
        const size_t before = refreshRequests();

        run([&](CancellationToken t) { return auth.restoreSession(t); });
        expectSignedInAsAlice();
        const auto renewed = run([&](CancellationToken t) { return auth.refreshSession(t); });
        ASSERT_TRUE(renewed);
        EXPECT_EQ(run([&](CancellationToken t) { return auth.accessToken(t); }), renewed);
        EXPECT_EQ(refreshRequests() - before, 2u);
        EXPECT_EQ(storedSession(), seeded);

        if (c.hangs) {
            EXPECT_EQ(store.heldChanges(), 1); // the second save waits for the first
            clock.advance(9s);
            settle();
            EXPECT_EQ(logged(QtCriticalMsg, "not saved in the secret store yet"), 0);
            clock.advance(1s); // the first save is given up on, the second starts and hangs
            EXPECT_EQ(store.heldChanges(), 2);
            clock.advance(10s);
            settle();
            EXPECT_EQ(logged(QtCriticalMsg, "\"session\" is not saved in the secret store yet: "), 2)
                << errors().join('\n').toStdString();
            EXPECT_EQ(notSaved, 0) << "not failed yet";
            if (c.fails)
                store.setChangeFailure(failure);
            store.setHoldChanges(false);
            store.releaseHeldChanges();
        }
        if (c.fails) {
            ASSERT_TRUE(waitUntil([&] { return notSaved == 2; }));
            EXPECT_EQ(logged(QtCriticalMsg, "\"session\" was not saved in the secret store: "), 2)
                << errors().join('\n').toStdString();
        } else {
            settle();
            EXPECT_EQ(notSaved, 0);
            EXPECT_EQ(logged(QtCriticalMsg, "was not saved"), 0) << "a save that lands is never logged as lost";
            EXPECT_EQ(logged(QtInfoMsg, "\"session\" was saved in the secret store after all"), 2);
        }
        EXPECT_FALSE(errors().join(' ').contains(*renewed));

        store.setChangeFailure(std::nullopt);
        store.setHoldChanges(false);
        store.releaseHeldChanges();
        settle();
        // Saves land in the order made: what a late store keeps is the newest session.
        EXPECT_EQ(storedSession()->accessToken, c.fails ? seeded.accessToken : *renewed);
    }
}

// A new session that cannot be saved is said once in the windows: on a desktop without any
// keyring, what to install; otherwise what the keyring answered. Every renewal fails the
// same way after that, and a notice the user dismissed does not come back.
TEST_F(AuthManagerTest, ASessionThatCannotBeSavedIsSaidOnce)
{
    struct Case {
        const char *name;
        std::exception_ptr failure;
        const char *says;
    };
    const Case cases[] = {
        {"no Secret Service", std::make_exception_ptr(SessionStoreUnavailable("Secret store: no Secret Service on the session bus")),
         "install gnome-keyring or another Secret Service"},
        {"a locked keyring", std::make_exception_ptr(VelmoError::permissionDenied("Secret store: the collection is locked")),
         "could not be saved in the keyring, so you will have to sign in again at the next start. Secret store: the "
         "collection is locked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySessionStore keyless;
        keyless.setValue("session", seedSession().toStorage());
        keyless.setChangeFailure(c.failure);
        AuthManager starting({keyless, opener, clock}, configuration(service));
        int noticeChanges = 0;
        QObject::connect(&starting, &AuthManager::sessionNotSavedNoticeChanged, [&] { ++noticeChanges; });
        run([&](CancellationToken t) { return starting.restoreSession(t); });
        settle();
        EXPECT_TRUE(starting.isAuthenticated());
        EXPECT_TRUE(starting.sessionNotSavedNotice().contains(QLatin1String(c.says)))
            << starting.sessionNotSavedNotice().toStdString();
        EXPECT_EQ(noticeChanges, 1);

        ASSERT_TRUE(run([&](CancellationToken t) { return starting.refreshSession(t); }));
        settle();
        EXPECT_EQ(noticeChanges, 1) << "said once";
        starting.dismissSessionNotSavedNotice();
        EXPECT_TRUE(starting.sessionNotSavedNotice().isEmpty());
        ASSERT_TRUE(run([&](CancellationToken t) { return starting.refreshSession(t); }));
        settle();
        EXPECT_TRUE(starting.sessionNotSavedNotice().isEmpty());
        EXPECT_EQ(noticeChanges, 2);
    }
}

// A keyring waiting to be unlocked answers nothing for as long as that takes. The start
// keeps restoring meanwhile (loading, never shown signed out), asks the store only once,
// and goes on with what it finally answers: the stored session, or none.
TEST_F(AuthManagerTest, RestoreWaitsForAStoreThatAnswersLate)
{
    struct Case {
        const char *name;
        bool sessionStored;
    };
    for (const Case &c : {Case{"a session is stored", true}, Case{"nothing is stored", false}}) {
        SCOPED_TRACE(c.name);
        InMemorySessionStore lockedStore;
        AuthManager starting({lockedStore, opener, clock}, configuration(service));
        std::vector<bool> loading;
        QObject::connect(&starting, &AuthManager::isLoadingChanged, [&] { loading.push_back(starting.isLoading()); });
        if (c.sessionStored)
            lockedStore.setValue("session", seedSession().toStorage());
        lockedStore.setHoldReads(true);
        const size_t requestsBefore = service.http().requests().size();
        const size_t refreshesBefore = refreshRequests();

        auto restore = start([&](CancellationToken t) { return starting.restoreSession(t); });
        ASSERT_TRUE(waitUntil([&] { return lockedStore.heldReads() == 1; }));
        for (int seconds = 10; seconds <= 120; seconds += 10) {
            clock.advance(10s);
            settle();
            SCOPED_TRACE(seconds);
            ASSERT_FALSE(restore.isFinished());
            EXPECT_TRUE(starting.isLoading());
            EXPECT_FALSE(starting.isAuthenticated());
            EXPECT_EQ(lockedStore.heldReads(), 1);
        }
        EXPECT_EQ(service.http().requests().size(), requestsBefore);

        lockedStore.releaseHeldReads();
        finish(restore);
        EXPECT_EQ(loading, (std::vector<bool>{true, false}));
        EXPECT_EQ(starting.isAuthenticated(), c.sessionStored);
        EXPECT_EQ(starting.cachedProfile().has_value(), c.sessionStored);
        EXPECT_EQ(refreshRequests() - refreshesBefore, c.sessionStored ? 1u : 0u);
        EXPECT_EQ(lockedStore.values().contains("session"), c.sessionStored);
        settle();
    }
}

// A keyring daemon that is stopped at start does not leave its calls pending: each ends with
// the bus's timeout. That is no answer: the start keeps restoring (loading, never shown
// signed out), asks again, and goes on with what the store says once it runs again.
TEST_F(AuthManagerTest, RestoreAsksAgainWhileTheStoreTimesOut)
{
    struct Case {
        const char *name;
        Clock::Duration stopped;
        bool sessionStored;
    };
    for (const Case &c : {Case{"35 s, a session stored", 35s, true}, Case{"60 s, a session stored", 60s, true},
                          Case{"60 s, nothing stored", 60s, false}}) {
        SCOPED_TRACE(c.name);
        InMemorySessionStore stoppedStore;
        AuthManager starting({stoppedStore, opener, clock}, configuration(service));
        if (c.sessionStored)
            stoppedStore.setValue("session", seedSession().toStorage());
        stoppedStore.stopAnswering(clock, 25s);

        auto restore = start([&](CancellationToken t) { return starting.restoreSession(t); });
        settle();
        for (Clock::Duration waited{}; waited < c.stopped; waited += 5s) {
            clock.advance(5s);
            settle();
            ASSERT_FALSE(restore.isFinished());
            EXPECT_TRUE(starting.isLoading());
            EXPECT_FALSE(starting.isAuthenticated());
        }

        stoppedStore.answerAgain();
        finish(restore);
        EXPECT_FALSE(starting.isLoading());
        EXPECT_EQ(starting.isAuthenticated(), c.sessionStored);
        EXPECT_EQ(stoppedStore.values().contains("session"), c.sessionStored);
        settle();
    }
}

// Saves that wait for a store that does not answer (each given up after 10 s) are queued
// in order; a browser sign-in started behind them opens the browser within a moment all
// the same, completes in memory, and the store catches up with it once it answers.
TEST_F(AuthManagerTest, BrowserSignInDoesNotWaitBehindQueuedSaves)
{
    seedSession();
    store.setHoldChanges(true);
    run([&](CancellationToken t) { return auth.restoreSession(t); });
    run([&](CancellationToken t) { return auth.signOut(t); });
    ASSERT_FALSE(auth.isAuthenticated());

    auto signIn = start([&](CancellationToken t) { return auth.signInWithOAuth(OAuthProvider::google, {}, t); });
    settle();
    int waited = 0;
    for (; opener.opened().isEmpty() && waited < 60; ++waited) {
        clock.advance(1s);
        settle();
    }
    ASSERT_FALSE(opener.opened().isEmpty());
    EXPECT_LE(waited, int(AuthServiceClient::verifierSaveWait.count()));

    handleCallback(appCallback(service.browse(opener.opened().front(), aliceId)));
    EXPECT_TRUE(finish(signIn).isSuccess());
    expectSignedInAsAlice();

    store.setHoldChanges(false);
    store.releaseHeldChanges();
    const auto stored = storedSession();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->userId, aliceLower);
    EXPECT_EQ(run([&](CancellationToken t) { return auth.accessToken(t); }), stored->accessToken);
    EXPECT_FALSE(storedValues().contains("pkce-code-verifier"));
}

// Cancelling while the code verifier is being stored ends the browser sign-in: no
// browser opens afterwards.
TEST_F(AuthManagerTest, BrowserSignInCancelledWhileStoringTheVerifierOpensNoBrowser)
{
    store.setHoldChanges(true);
    auto signIn = start([&](CancellationToken t) { return auth.signInWithOAuth(OAuthProvider::google, {}, t); });
    ASSERT_TRUE(waitUntil([&] { return store.heldChanges() == 1; }));
    signIn.cancel();
    store.releaseHeldChanges();
    EXPECT_TRUE(endedCancelled(finish(signIn)));
    settle();
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_FALSE(auth.isLoading());
    EXPECT_TRUE(storedValues().contains("pkce-code-verifier"));
}

// --- profile and sign-out ------------------------------------------------------------

TEST_F(AuthManagerTest, ProfileFieldsFollowTheRowAndTheMetadata)
{
    seedSession();
    service.setProfile({{"id", aliceLower}, {"display_name", "Alice"}, {"native_language", "de"}, {"country", QJsonValue::Null}});
    run([&](CancellationToken t) { return auth.restoreSession(t); });
    EXPECT_EQ(auth.displayName(), "Alice");
    EXPECT_FALSE(auth.country()); // a null column clears the field

    // A forced refresh applies the session without re-reading the row: a "full_name" that
    // is not text leaves the name alone, a text one replaces it.
    service.setUserMetadata(aliceId, {{"full_name", 42}});
    run([&](CancellationToken t) { return auth.refreshSession(t); });
    EXPECT_EQ(auth.displayName(), "Alice");
    service.setUserMetadata(aliceId, {{"full_name", "Alice M."}});
    run([&](CancellationToken t) { return auth.refreshSession(t); });
    EXPECT_EQ(auth.displayName(), "Alice M.");
}

TEST_F(AuthManagerTest, UpdateProfileWritesNullsAndTheTimeThenRereads)
{
    seedSession();
    run([&](CancellationToken t) { return auth.restoreSession(t); });
    clock.advance(90500ms); // 12:01:30.5
    service.http().clearRequests();

    run([&](CancellationToken t) { return auth.updateProfile("Ada", std::nullopt, std::nullopt, t); });

    const auto update = service.http().requestsTo("/rest/v1/profiles").front();
    EXPECT_EQ(update.method, "PATCH");
    EXPECT_EQ(QUrlQuery(update.url()).queryItemValue("id"), "eq." + aliceLower);
    EXPECT_EQ(update.header("authorization"), "Bearer " + storedSession()->accessToken.toUtf8());
    EXPECT_EQ(update.header("apikey"), "test-anon-key");
    EXPECT_EQ(QJsonDocument::fromJson(update.body).object(),
              (QJsonObject{{"display_name", "Ada"},
                           {"native_language", QJsonValue::Null},
                           {"country", QJsonValue::Null},
                           {"updated_at", "2026-01-01T12:01:30Z"}}));
    EXPECT_EQ(auth.displayName(), "Ada");
    EXPECT_FALSE(auth.nativeLanguage());
    EXPECT_FALSE(auth.country());
    ASSERT_TRUE(auth.cachedProfile());
    EXPECT_EQ(auth.cachedProfile()->displayName, "Ada"); // read again from the row
    EXPECT_EQ(service.profile(aliceId)->value("country"), QJsonValue::Null);

    // A failed update is passed on and leaves the fields alone.
    service.setOffline(true);
    const auto failed = finish(start([&](CancellationToken t) { return auth.updateProfile("Bob", "fr", "FR", t); }));
    EXPECT_EQ(velmoErrorOf(failed).value().kind(), VelmoError::Kind::networkError);
    EXPECT_EQ(auth.displayName(), "Ada");
}

TEST_F(AuthManagerTest, SignOutEndsEverySessionAndAFailedOneKeepsTheUserSignedIn)
{
    seedSession();
    run([&](CancellationToken t) { return auth.restoreSession(t); });
    const AuthSession current = *storedSession();

    service.setOffline(true);
    const auto failed = finish(start([&](CancellationToken t) { return auth.signOut(t); }));
    EXPECT_EQ(velmoErrorOf(failed).value().kind(), VelmoError::Kind::networkError);
    expectSignedInAsAlice();
    EXPECT_EQ(storedSession(), current);

    service.setOffline(false);
    const QJsonObject elsewhere = service.issueSession(aliceId); // another device
    run([&](CancellationToken t) { return auth.signOut(t); });
    expectSignedOut();
    EXPECT_FALSE(storedValues().contains("session"));
    const auto logout = service.http().requestsTo("/auth/v1/logout").back();
    EXPECT_EQ(logout.target, "/auth/v1/logout?scope=global");
    EXPECT_EQ(logout.header("authorization"), "Bearer " + current.accessToken.toUtf8());
    EXPECT_FALSE(service.isRefreshTokenUsable(elsewhere.value("refresh_token").toString()));
}
