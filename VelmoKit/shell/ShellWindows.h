// The shell's three windows (onboarding, sign-in, main) as the application delegate uses
// them: each is made on first need and reused; closing one only hides it. The views inside
// report the user's progress through the signals. QuickShellWindows is the real one; tests
// use a recording model.
#pragma once

#include "shell/ShellRouting.h"

#include <QObject>

#include <functional>

namespace Velmo {

class ShellWindows : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool exists(ShellWindow window) const = 0;
    // Makes the window (hidden, centred) around its view.
    virtual void create(ShellWindow window) = 0;
    // Shows, raises and activates it; `forceFront` also takes the focus from whatever
    // application is active.
    virtual void bringForward(ShellWindow window, bool forceFront) = 0;
    // Undoes an earlier fade.
    virtual void setFullyOpaque(ShellWindow window) = 0;
    // Keeps the window above the others (onboarding).
    virtual void setFloating(ShellWindow window) = 0;
    // Back to the level of other windows, so a browser or settings window can come in front.
    virtual void setNormalLevel(ShellWindow window) = 0;
    // Hides it; it stays made and is shown again later.
    virtual void orderOut(ShellWindow window) = 0;
    // Fades it out over a quarter second, hides and releases it, then calls `done` on the
    // main thread. The next request makes the window anew.
    virtual void fadeOutAndRelease(ShellWindow window, std::function<void()> done) = 0;
    virtual bool anyVisible() const = 0;

Q_SIGNALS:
    // From the onboarding view: the practice lessons need a working hotkey.
    void tutorialActivated();
    // From the onboarding view, once: the user finished onboarding.
    void onboardingFinished();
    // From the sign-in view: the user signed in through it.
    void signedIn();
};

} // namespace Velmo
