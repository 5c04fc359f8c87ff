// The shell's windows as a model: which exist, which are shown, opaque and floating, and
// every call in order. A fade waits until the test ends it, so tests see what happens
// during it and after it.
#pragma once

#include "shell/ShellWindows.h"

#include <QStringList>

#include <map>

namespace Velmo::Testing {

// Records the calls that create, bring forward, hide or fade a window, each as one line of text in
// order; the level and opacity setters change the window's state without a line.
class RecordingShellWindows final : public ShellWindows {
public:
    struct Window {
        bool visible = false;
        bool opaque = true;
        bool floating = false;
        bool forcedFront = false;
    };

    std::map<ShellWindow, Window> windows;
    QStringList calls;
    // Holds the end of the latest fade; a second fade started before endFade replaces it, so only
    // that second one's erase and done run.
    std::function<void()> pendingFade;

    static QString name(ShellWindow window)
    {
        switch (window) {
        case ShellWindow::onboarding:
            return QStringLiteral("onboarding");
        case ShellWindow::signIn:
            return QStringLiteral("signIn");
        case ShellWindow::main:
            return QStringLiteral("main");
        }
        return {};
    }
    bool isVisible(ShellWindow window) const { return windows.contains(window) && windows.at(window).visible; }
    // The exchange empties pendingFade before the call, so the ended fade's callback may start
    // another.
    void endFade() { std::exchange(pendingFade, {})(); }

    bool exists(ShellWindow window) const override { return windows.contains(window); }
    void create(ShellWindow window) override
    {
        calls << "create " + name(window);
        // Replaces any earlier state, so a window made anew is hidden and opaque again; only
        // onboarding starts floating.
        windows[window] = {.floating = window == ShellWindow::onboarding};
    }
    void bringForward(ShellWindow window, bool forceFront) override
    {
        calls << QStringLiteral("front %1%2").arg(name(window), forceFront ? " forced" : "");
        // operator[] adds a window never created, after which exists reports it.
        windows[window].visible = true;
        windows[window].forcedFront = forceFront;
    }
    void setFullyOpaque(ShellWindow window) override { windows[window].opaque = true; }
    void setFloating(ShellWindow window) override { windows[window].floating = true; }
    void setNormalLevel(ShellWindow window) override { windows[window].floating = false; }
    void orderOut(ShellWindow window) override
    {
        calls << "hide " + name(window);
        windows[window].visible = false;
    }
    void fadeOutAndRelease(ShellWindow window, std::function<void()> done) override
    {
        calls << "fade " + name(window);
        windows[window].opaque = false;
        // The window is erased only when the test ends the fade: until then it exists, no longer
        // opaque.
        pendingFade = [this, window, done] {
            windows.erase(window);
            if (done)
                done();
        };
    }
    bool anyVisible() const override
    {
        for (const auto &[window, state] : windows) {
            if (state.visible)
                return true;
        }
        return false;
    }
};

} // namespace Velmo::Testing
