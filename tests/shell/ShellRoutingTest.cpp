// The shell's decisions as tables: start-up routing, main-window requests, reopen, the
// window a callback brings forward, and which URLs are sign-in callbacks.
#include "shell/ShellRouting.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(ShellRouting, StartupRouteAfterRestore)
{
    // One row per case worth telling apart. Being signed out routes to sign-in whatever the
    // permissions. Once signed in, both permissions must be granted for the menu bar alone, and
    // either one missing is enough to open the main window on settings.
    const struct {
        bool signedIn, microphone, accessibility;
        StartupRoute route;
    } cases[] = {
        {false, true, true, StartupRoute::signIn},
        {false, false, false, StartupRoute::signIn},
        {true, true, true, StartupRoute::menuBarOnly},
        {true, true, false, StartupRoute::mainWindowOnSettings},
        {true, false, true, StartupRoute::mainWindowOnSettings},
        {true, false, false, StartupRoute::mainWindowOnSettings},
    };
    for (const auto &c : cases) {
        // The streamed flags name the failing row, since the loop's failure message would
        // otherwise show only the expected and actual route.
        EXPECT_EQ(routeAfterSessionRestore({c.signedIn, c.microphone, c.accessibility}), c.route)
            << c.signedIn << c.microphone << c.accessibility;
    }
}

TEST(ShellRouting, ReopenShowsTheUnfinishedStepAndDeclinesDuringTheInstall)
{
    // Whenever preflight is set, the reopen is declined: nothing is shown and handled is false,
    // even with a window visible. Otherwise a visible window counts as handled without showing
    // another. A hidden shell shows onboarding first, then sign-in, then main.
    const struct {
        bool visible, preflight, onboarded, signedIn;
        std::optional<ShellWindow> show;
        bool handled;
    } cases[] = {
        {false, false, false, true, ShellWindow::onboarding, true},
        {false, false, true, false, ShellWindow::signIn, true},
        {false, false, true, true, ShellWindow::main, true},
        {true, false, true, true, std::nullopt, true},
        {false, true, true, true, std::nullopt, false},
        {true, true, false, false, std::nullopt, false},
    };
    for (const auto &c : cases) {
        const ReopenDecision decision = decideReopen(c.visible, c.preflight, c.onboarded, c.signedIn);
        EXPECT_EQ(decision.show, c.show) << c.visible << c.preflight << c.onboarded << c.signedIn;
        EXPECT_EQ(decision.handled, c.handled) << c.visible << c.preflight << c.onboarded << c.signedIn;
    }
    // The same order as reopen without the visibility and preflight checks, the rows reading as
    // (onboarded, signed in): unfinished onboarding comes first, then a missing sign-in, then
    // main.
    EXPECT_EQ(mainWindowRequestTarget(false, true), ShellWindow::onboarding);
    EXPECT_EQ(mainWindowRequestTarget(true, false), ShellWindow::signIn);
    EXPECT_EQ(mainWindowRequestTarget(true, true), ShellWindow::main);
}

TEST(ShellRouting, CallbackBringsTheWaitingWindowForward)
{
    // As the rows show, the three flags say which of the onboarding, sign-in and main windows
    // exist. Onboarding comes forward only while it is unfinished, so a leftover one is passed
    // over. Sign-in wins over main, and with no window nothing is brought forward.
    const struct {
        ExistingWindows windows;
        bool onboarded;
        std::optional<ShellWindow> front;
    } cases[] = {
        {{true, true, true}, false, ShellWindow::onboarding},
        {{true, true, false}, true, ShellWindow::signIn}, // an onboarding window left after completion
        {{false, false, true}, true, ShellWindow::main},
        {{false, true, true}, true, ShellWindow::signIn},
        {{false, false, false}, true, std::nullopt},
        {{false, false, false}, false, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(authWindowToFront(c.windows, c.onboarded), c.front);
}

TEST(ShellRouting, OnlyUrlsOfExactlyTheConfiguredSchemeAreCallbacks)
{
    // The scheme must match exactly and by case: "Velmo" and "VELMO" are refused, and so are the
    // prefix matches "velmox" and "velmo-dev" against "velmo". A colon after the scheme is enough,
    // without slashes or host. A leading space, a bare scheme or an empty URL is refused. An empty
    // configured scheme gives one under which lowercase "velmo" URLs are callbacks.
    const struct {
        const char *url;
        const char *configured;
        bool callback;
    } cases[] = {
        {"velmo://auth-callback?code=abc", "", true},
        {"velmo://", "velmo", true},
        {"velmo:/no-host", "velmo", true},
        {"velmo://login#access_token=x", "velmo", true},
        {"Velmo://auth-callback?code=abc", "velmo", false},
        {"VELMO://auth-callback", "", false},
        {"velmox://auth-callback", "velmo", false},
        {"https://velmo.app/callback", "velmo", false},
        {"velmo", "velmo", false},
        {"", "velmo", false},
        {" velmo://x", "velmo", false},
        {"velmo-dev://cb", "velmo-dev", true},
        {"velmo://cb", "velmo-dev", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isCallbackUrl(QString::fromUtf8(c.url), callbackScheme(QString::fromUtf8(c.configured))), c.callback)
            << c.url << " / " << c.configured;
}
