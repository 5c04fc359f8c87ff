// The shell's decisions, as plain functions of the facts they depend on, so every case
// can be checked without windows: where start-up lands once the stored sign-in is
// restored, where a request for the main window lands, what a reopen shows, which window
// a callback URL brings forward, and which URLs count as sign-in callbacks.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Velmo {

enum class ShellWindow { onboarding, signIn, main };

// Where start-up leads once onboarding is completed and the stored sign-in restored.
enum class StartupRoute {
    signIn,               // signed out: the sign-in window, the session driver stays off
    menuBarOnly,          // signed in with both permissions: the driver runs, no window
    mainWindowOnSettings, // signed in, a permission missing: the driver runs, Settings shows
};

struct StartupFacts {
    bool signedIn = false;
    bool microphoneGranted = false;
    bool accessibilityGranted = false;
};

StartupRoute routeAfterSessionRestore(const StartupFacts &facts);

// Every request for the main window lands on the step the user has not finished yet.
ShellWindow mainWindowRequestTarget(bool onboardingCompleted, bool signedIn);

// A click on the application's launcher while it runs.
struct ReopenDecision {
    std::optional<ShellWindow> show; // none: show nothing
    bool handled = true;             // false declines the request (during the install)
};
ReopenDecision decideReopen(bool hasVisibleWindows, bool installPreflightRunning, bool onboardingCompleted,
                            bool signedIn);

// After a callback URL: the window of the step that waits for it. None: request the main
// window (which routes again).
struct ExistingWindows {
    bool onboarding = false;
    bool signIn = false;
    bool main = false;
};
std::optional<ShellWindow> authWindowToFront(const ExistingWindows &windows, bool onboardingCompleted);

// The scheme sign-in callbacks arrive on: the configured one, "velmo" when it is empty.
QString callbackScheme(const QString &configuredScheme);
// A URL of exactly that scheme, compared case-sensitively; its host does not matter.
// Takes the URL as it arrived: QUrl lower-cases the scheme it parses, which would let
// "Velmo://" through.
bool isCallbackUrl(const QString &url, const QString &expectedScheme);

} // namespace Velmo
