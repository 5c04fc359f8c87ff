// The sign-in view's state machine against the real AuthManager and the local fake
// sign-in service: signedIn exactly once whatever order the manager's changes come in,
// cancellations never reported, failures shown, the e-mail form's rules.
#include "onboarding/SignInViewModel.h"

#include "foundation/Cancellation.h"
#include "foundation/VelmoError.h"

#include "onboarding/SignInFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Adds a SignInViewModel wired to the fixture's AuthManager, with a spy on its signedIn signal so
// each test can count reports.
class SignInViewModelTest : public SignInFixture {
public:
    // Replaces the manager first, then the view model, then the spy. The spy is made after
    // setAuthManager, so a report emitted during that call is not counted here.
    SignInViewModel &makeViewModel(bool withSignInService = true)
    {
        makeAuth(withSignInService);
        viewModel = std::make_unique<SignInViewModel>();
        viewModel->setAuthManager(auth.get());
        signedIn = std::make_unique<QSignalSpy>(viewModel.get(), &SignInViewModel::signedIn);
        return *viewModel;
    }

    std::unique_ptr<SignInViewModel> viewModel;
    std::unique_ptr<QSignalSpy> signedIn;
};

TEST_F(SignInViewModelTest, BrowserSignInReportsOnceWhenLoadingEnds)
{
    SignInViewModel &model = makeViewModel();
    model.viewShown();
    // Connected directly, so each entry records the manager's state at the moment of the emission,
    // not after the event loop has run on.
    std::vector<std::pair<bool, bool>> atSignal; // (isAuthenticated, isLoading) when reported
    QObject::connect(&model, &SignInViewModel::signedIn, [&] { atSignal.emplace_back(auth->isAuthenticated(), auth->isLoading()); });

    model.signInWithGoogle();
    EXPECT_EQ(model.area(), SignInViewModel::Waiting);
    EXPECT_EQ(model.waitingTitle(), "Continue in Google");
    const QUrl page = waitForBrowser(0);
    // The Google page asks for account choice with prompt=select_account; the Apple page at the
    // other test carries no prompt at all.
    EXPECT_EQ(QUrlQuery(page).queryItemValue("prompt"), "select_account");
    EXPECT_TRUE(model.isLoading());

    // isAuthenticated turns true before the profile is read and loading ends, and the
    // attempt's normal return checks once more: one report, once loading is over.
    completeInBrowser(page);
    // Waits for the first report, then settles so that any second, late report would show up in
    // the count checked next.
    ASSERT_TRUE(waitUntil([&] { return signedIn->size() >= 1; }));
    settle();
    EXPECT_EQ(signedIn->size(), 1);
    // Exactly one entry, taken with isAuthenticated true and isLoading false: the report waited
    // for loading to end.
    EXPECT_EQ(atSignal, (std::vector<std::pair<bool, bool>>{{true, false}}));
    // The waiting card stays until the host takes the view away.
    EXPECT_EQ(model.area(), SignInViewModel::Waiting);
}

TEST_F(SignInViewModelTest, AViewShownWhileSignedInReportsAtOnceAndNeverAgain)
{
    makeAuth();
    restoreAlicesSession();
    ASSERT_TRUE(auth->isAuthenticated());
    // The spy is attached before setAuthManager, so a report from either setAuthManager or
    // viewShown is counted.
    SignInViewModel model;
    QSignalSpy reported(&model, &SignInViewModel::signedIn);
    model.setAuthManager(auth.get());
    model.viewShown();
    EXPECT_EQ(reported.size(), 1);

    // Later loading changes (here an e-mail request) do not report again.
    model.openEmailForm();
    model.setEmail("alice@example.com");
    model.sendMagicLink();
    ASSERT_TRUE(waitUntil([&] { return model.magicLinkSent(); }));
    // A second viewShown after the send must not report again.
    model.viewShown();
    settle();
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(SignInViewModelTest, AnEmailLinkOpenedWhileTheFormIsShownReportsOnce)
{
    SignInViewModel &model = makeViewModel();
    model.viewShown();
    model.openEmailForm();
    // Surrounding spaces and a newline, which must be trimmed from the request body read back
    // below.
    model.setEmail("  alice@example.com \n");
    EXPECT_EQ(model.sendLabel(), "Send Sign-In Link");
    model.sendMagicLink();
    ASSERT_TRUE(waitUntil([&] { return model.magicLinkSent(); }));
    // Sent trimmed; the pill and the resend label follow.
    const QJsonObject body = QJsonDocument::fromJson(authService.http().requestsTo("/auth/v1/otp").front().body).object();
    EXPECT_EQ(body.value("email"), "alice@example.com");
    EXPECT_FALSE(model.statusMessage().isEmpty());
    EXPECT_EQ(model.sendLabel(), "Resend Sign-In Link");
    EXPECT_EQ(signedIn->size(), 0);

    // deliverCallback runs handleAuthCallback to completion and settles, so the count can be
    // checked right away without waiting.
    deliverCallback(QUrl("velmo://auth-callback?code=" + authService.magicLinkCode("alice@example.com")));
    EXPECT_EQ(signedIn->size(), 1);
    EXPECT_EQ(model.area(), SignInViewModel::EmailForm);
}

TEST_F(SignInViewModelTest, ABrowserSignInFinishedAfterChoosingAnotherMethodStillSignsIn)
{
    SignInViewModel &model = makeViewModel();
    model.signInWithApple();
    const QUrl page = waitForBrowser(0);
    EXPECT_TRUE(QUrlQuery(page).queryItemValue("prompt").isEmpty());
    // Leaving the waiting card clears loading and shows no error, yet the browser attempt is not
    // dropped: completing it later still reports.
    model.chooseAnotherMethod();
    settle();
    EXPECT_EQ(model.area(), SignInViewModel::Methods);
    EXPECT_TRUE(model.errorMessage().isEmpty());
    EXPECT_FALSE(model.isLoading());

    completeInBrowser(page);
    ASSERT_TRUE(waitUntil([&] { return signedIn->size() >= 1; }));
    settle();
    EXPECT_EQ(signedIn->size(), 1);
}

// How a browser attempt ends decides what the user sees: cancellations are silent, every
// other failure shows its description; either way the method buttons come back.
TEST_F(SignInViewModelTest, EndsOfABrowserAttemptAndWhatTheUserSees)
{
    // `end` finishes the attempt given the opened page. `errorContains` is a substring of the
    // expected message; an empty one matches any message, since QString::contains of an empty
    // string is true.
    struct Case {
        const char *name;
        bool withSignInService;
        std::function<void(SignInViewModelTest &, const QUrl &page)> end;
        bool showsError;
        QString errorContains;
    };
    const Case cases[] = {
        {"close button", true, [](SignInViewModelTest &t, const QUrl &) { t.viewModel->chooseAnotherMethod(); }, false, {}},
        {"browser abandoned for 300 s", true,
         [](SignInViewModelTest &t, const QUrl &) { t.clock.advance(AuthManager::oauthTimeout); }, false, {}},
        {"the service refuses the code", true,
         [](SignInViewModelTest &t, const QUrl &page) {
             // A scripted 400 from the token endpoint makes the code exchange fail with the
             // service's own message.
             t.authService.http().script("POST", "/auth/v1/token",
                                         {HttpResponse::json(400, R"({"error_code":"bad_code","msg":"Code has expired"})")});
             t.completeInBrowser(page);
         },
         true, "Code has expired"},
        {"no sign-in service configured", false, [](SignInViewModelTest &, const QUrl &) {}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignInViewModel &model = makeViewModel(c.withSignInService);
        // The opener keeps pages across cases, so the count before this attempt is what
        // waitForBrowser must exceed.
        const qsizetype opened = opener.opened().size();
        model.signInWithGoogle();
        if (c.withSignInService) {
            const QUrl page = waitForBrowser(opened);
            EXPECT_EQ(model.area(), SignInViewModel::Waiting);
            c.end(*this, page);
        }
        ASSERT_TRUE(waitUntil([&] { return model.area() == SignInViewModel::Methods; }));
        settle();
        EXPECT_EQ(!model.errorMessage().isEmpty(), c.showsError) << model.errorMessage().toStdString();
        EXPECT_TRUE(model.errorMessage().contains(c.errorContains));
        EXPECT_FALSE(model.isLoading());
        EXPECT_EQ(signedIn->size(), 0);
        // The view model goes before the manager it points at; the next case then builds both
        // anew.
        viewModel.reset();
        auth.reset();
        settle();
    }
}

TEST_F(SignInViewModelTest, AnEmptyOrBlankAddressSendsNothingFromTheButtonOrReturn)
{
    SignInViewModel &model = makeViewModel();
    model.openEmailForm();
    // A null string, only spaces, and a mix of space, newline and tab: each counts as blank.
    for (const QString address : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t")}) {
        model.setEmail(address);
        EXPECT_FALSE(model.canSend());
        model.sendMagicLink();
        settle();
    }
    // Neither the button nor the send call reached the OTP endpoint, and no error was shown.
    EXPECT_TRUE(authService.http().requestsTo("/auth/v1/otp").empty());
    EXPECT_TRUE(model.errorMessage().isEmpty());
}

TEST_F(SignInViewModelTest, AFailedSendKeepsTheEarlierPillAndGoingBackClearsEverythingButTheAddress)
{
    SignInViewModel &model = makeViewModel();
    model.openEmailForm();
    model.setEmail("alice@example.com");
    model.sendMagicLink();
    ASSERT_TRUE(waitUntil([&] { return model.magicLinkSent(); }));
    // The status pill left by the first successful send, kept to compare against after the failed
    // one.
    const QString pill = model.statusMessage();

    // Only the next OTP request gets the 429 answer.
    authService.http().script("POST", "/auth/v1/otp",
                              {HttpResponse::json(429, R"({"error_code":"over_email_send_rate_limit","msg":"Email rate limit exceeded"})")});
    model.sendMagicLink();
    // The pill stays while the request runs.
    EXPECT_EQ(model.statusMessage(), pill);
    ASSERT_TRUE(waitUntil([&] { return !model.errorMessage().isEmpty(); }));
    EXPECT_EQ(model.errorMessage(), "Email rate limit exceeded");
    EXPECT_EQ(model.statusMessage(), pill);
    // A failed resend does not undo the earlier sent state.
    EXPECT_TRUE(model.magicLinkSent());

    // Closing and reopening the form keeps the address but resets the label, the pill and the
    // error.
    model.closeEmailForm();
    EXPECT_EQ(model.area(), SignInViewModel::Methods);
    model.openEmailForm();
    EXPECT_EQ(model.email(), "alice@example.com");
    EXPECT_EQ(model.sendLabel(), "Send Sign-In Link");
    EXPECT_TRUE(model.statusMessage().isEmpty());
    EXPECT_TRUE(model.errorMessage().isEmpty());
}

// While any operation of the manager loads (here the launch-time restore, started
// elsewhere), no method, form or send starts anything.
TEST_F(SignInViewModelTest, WhileLoadingNothingStarts)
{
    SignInViewModel &model = makeViewModel();
    model.setEmail("alice@example.com");
    // A stored session gives the restore something to load. Held token answers keep the restore,
    // and so isLoading, running until they are released.
    const AuthSession session = AuthSession::fromTokenResponse(authService.issueSession(aliceId), clock.now());
    sessions.setValue("session", session.toStorage());
    authService.setHoldTokenAnswers(true);
    // Started but not finished here; the handle is finished after the answers are released below.
    auto restore = start([this](CancellationToken token) { return auth->restoreSession(token); });
    ASSERT_TRUE(waitUntil([&] { return model.isLoading(); }));

    EXPECT_FALSE(model.canSend());
    model.signInWithGoogle();
    model.signInWithApple();
    model.openEmailForm();
    model.sendMagicLink();
    settle();
    EXPECT_EQ(model.area(), SignInViewModel::Methods);
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_TRUE(authService.http().requestsTo("/auth/v1/otp").empty());
    EXPECT_EQ(signedIn->size(), 0);

    authService.setHoldTokenAnswers(false);
    authService.http().releaseHeld();
    // The restore signs Alice in, which the view model reports once.
    finish(restore).take();
    settle();
    EXPECT_EQ(signedIn->size(), 1);
}

} // namespace

// A failure reads as the service's own words, but never as one of the backend's error codes,
// which are for programs: then the caller's wording stands.
TEST(FailureText, TellsTheServicesWordsButNoBackendCode)
{
    // The caller's wording, used whenever the failure carries no readable text.
    const QString otherwise = QStringLiteral("the service could not be reached");
    // Backend codes and the empty message give the fallback, readable messages pass through
    // unchanged, and a cancellation gives an empty string.
    const struct {
        std::exception_ptr failure;
        QString read;
    } cases[] = {
        {std::make_exception_ptr(VelmoError::apiError("internal_error")), otherwise},
        {std::make_exception_ptr(VelmoError::apiError("rate_limit_exceeded")), otherwise},
        {std::make_exception_ptr(VelmoError::apiError("Server error (500)")), "Server error (500)"},
        {std::make_exception_ptr(VelmoError::apiError("Authentication expired")), "Authentication expired"},
        {std::make_exception_ptr(VelmoError::apiError("")), otherwise},
        {std::make_exception_ptr(CancelledError()), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        // failureText reads the stored exception and chooses between its message, the fallback, or
        // nothing for a cancellation.
        EXPECT_EQ(failureText(c.failure, otherwise), c.read);
    }
}
