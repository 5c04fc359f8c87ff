// Who the account popover and the sidebar's account button name, and the popover's
// sign-out against the local fake sign-in service.
#include "onboarding/AccountHeader.h"
#include "onboarding/AccountPopoverModel.h"
#include "onboarding/AvatarInitial.h"

#include "onboarding/SignInFixture.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// An empty optional stands for a name or address that is not known at all, unlike one that is
// known but empty.
const std::optional<QString> none;

TEST(AvatarInitial, OneUpperCaseCharacterOfTheNameElseTheAddressElseAQuestionMark)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        QString initial;
    };
    // A name that is empty or all spaces falls through to the address, and leading spaces are
    // skipped; "?" appears only when neither gives a character.
    const Case cases[] = {
        {"élise", "e@x.org", "É"},
        {"e\u0301lise", none, "E\u0301"},         // e + combining accent is one character
        {"\U0001F469\u200D\U0001F4BB dev", none, "\U0001F469\u200D\U0001F4BB"}, // one emoji cluster
        {"", "zoe@example.com", "Z"},             // an empty name is no name
        {none, "zoe@example.com", "Z"},
        {"  ana", none, "A"},                      // leading space: no blank initial
        {"   ", "bo@x.org", "B"},
        {none, none, "?"},
        {"", "", "?"},
        {"straße", none, "S"},
    };
    // The streamed name labels a failing row, and value_or keeps an absent name readable.
    for (const Case &c : cases)
        EXPECT_EQ(avatarInitial(c.name, c.email), c.initial) << c.name.value_or("<none>").toStdString();
}

TEST(AccountHeader, TitleEmailLineAndInitialFollowWhatIsKnown)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        AccountHeader header;
    };
    // With no name, the address becomes the title and the e-mail line is dropped so it does not
    // show twice. An empty name stays as the title while the address still supplies the initial.
    const Case cases[] = {
        {"maria", "maria@example.com", {"maria", "maria@example.com", "M"}},
        {none, "maria@example.com", {"maria@example.com", none, "M"}},
        {"", "maria@example.com", {"", "maria@example.com", "M"}},
        {none, none, {"", none, "?"}},
        {"Maria", none, {"Maria", none, "M"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountHeader(c.name, c.email), c.header) << c.name.value_or("<none>").toStdString();
}

class AccountPopoverTest : public SignInFixture {};

TEST_F(AccountPopoverTest, ShowsTheSignedInUserAndSignsOut)
{
    makeAuth();
    AccountPopoverModel account;
    account.setAuthManager(auth.get());
    // Before any session, the model reports signed out and shows the "?" of the no-name,
    // no-address case.
    EXPECT_FALSE(account.isAuthenticated());
    EXPECT_EQ(account.initial(), "?");

    // The session is restored after the model is attached, so these checks show the model
    // following the auth manager's change.
    restoreAlicesSession();
    EXPECT_TRUE(account.isAuthenticated());
    // Alice's session gives the address as the title, so no separate e-mail line shows, as in the
    // second header row.
    EXPECT_EQ(account.title(), "alice@example.com");
    EXPECT_FALSE(account.showsEmailLine());
    EXPECT_EQ(account.initial(), "A");

    // Sign-out runs asynchronously: isSigningOut is set right after the call, and the outcome is
    // checked only once it clears.
    account.confirmSignOut();
    EXPECT_TRUE(account.isSigningOut());
    ASSERT_TRUE(waitUntil([&] { return !account.isSigningOut(); }));
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(account.isAuthenticated());
    EXPECT_TRUE(account.signOutFailure().isEmpty());
}

TEST_F(AccountPopoverTest, AFailedSignOutIsToldAndTheUserStaysSignedIn)
{
    makeAuth();
    // Restored before attaching, the session must be picked up by the model as already present.
    restoreAlicesSession();
    AccountPopoverModel account;
    account.setAuthManager(auth.get());
    // The fake logout endpoint is scripted to answer 500 with a JSON body, so the sign-out request
    // fails.
    authService.http().script("POST", "/auth/v1/logout",
                              {HttpResponse::json(500, R"({"error_code":"unexpected_failure","msg":"Database unavailable"})")});

    account.confirmSignOut();
    ASSERT_TRUE(waitUntil([&] { return !account.isSigningOut(); }));
    // The auth manager stays signed in, and the failure text carries the server's msg field after
    // a fixed lead.
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_TRUE(account.signOutFailure().startsWith("Signing out did not work")) << account.signOutFailure().toStdString();
    EXPECT_TRUE(account.signOutFailure().contains("Database unavailable"));

    account.dismissSignOutFailure();
    EXPECT_TRUE(account.signOutFailure().isEmpty());
}

} // namespace
