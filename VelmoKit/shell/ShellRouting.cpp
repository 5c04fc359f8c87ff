/*
 * Routing decisions as pure functions of booleans. Each checks its conditions in a fixed priority
 * and returns the first window or route that matches. decideReopen reuses mainWindowRequestTarget.
 * isCallbackUrl compares the scheme text as it arrived before letting QUrl check the whole.
 */
#include "shell/ShellRouting.h"

namespace Velmo {

StartupRoute routeAfterSessionRestore(const StartupFacts &facts)
{
    if (!facts.signedIn)
        return StartupRoute::signIn;
    // Both permissions are needed; either one missing lands on Settings.
    if (facts.microphoneGranted && facts.accessibilityGranted)
        return StartupRoute::menuBarOnly;
    return StartupRoute::mainWindowOnSettings;
}

ShellWindow mainWindowRequestTarget(bool onboardingCompleted, bool signedIn)
{
    if (!onboardingCompleted)
        return ShellWindow::onboarding;
    if (!signedIn)
        return ShellWindow::signIn;
    return ShellWindow::main;
}

ReopenDecision decideReopen(bool hasVisibleWindows, bool installPreflightRunning, bool onboardingCompleted,
                            bool signedIn)
{
    // With windows visible, nothing is shown but the request counts as handled. During the install
    // preflight it is declined, whether windows show or not.
    if (hasVisibleWindows || installPreflightRunning)
        return {std::nullopt, !installPreflightRunning};
    return {mainWindowRequestTarget(onboardingCompleted, signedIn), true};
}

std::optional<ShellWindow> authWindowToFront(const ExistingWindows &windows, bool onboardingCompleted)
{
    // A leftover onboarding window is skipped once onboarding is completed.
    if (windows.onboarding && !onboardingCompleted)
        return ShellWindow::onboarding;
    if (windows.signIn)
        return ShellWindow::signIn;
    if (windows.main)
        return ShellWindow::main;
    return std::nullopt;
}

QString callbackScheme(const QString &configuredScheme)
{
    return configuredScheme.isEmpty() ? QStringLiteral("velmo") : configuredScheme;
}

bool isCallbackUrl(const QString &url, const QString &expectedScheme)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0 || url.left(colon) != expectedScheme)
        return false;
    // The rest must make a URL too.
    return QUrl(url, QUrl::StrictMode).isValid();
}

} // namespace Velmo
