// The shell's windows as Qt Quick windows, each around the view a higher layer gives it
// (useView). The main window's geometry is saved in the preferences whenever it is hidden
// and restored the next time it is made; hidden, it is released. A window shown is fitted
// to its screen's free area with the window manager's frame, once that frame is known.
// Owned by the composition root; main thread.
#pragma once

#include "shell/ShellWindows.h"

#include <QPropertyAnimation>
#include <QUrl>
#include <QVariantMap>

#include <map>
#include <memory>
#include <set>

class QQmlEngine;
class QQuickView;
class QWindow;

namespace Velmo {

class ApplicationActivation;
class PreferenceStore;

// Places `window` in the middle of its screen's free area.
void centreOnScreen(QWindow &window);

class QuickShellWindows final : public ShellWindows {
    Q_OBJECT

public:
    // `signIn` is the sign-in service as the sign-in view sees it (its isAuthenticated
    // property); none in pictures.
    QuickShellWindows(PreferenceStore &preferences, ApplicationActivation &activation, QObject *signIn = nullptr,
                      QObject *parent = nullptr);
    ~QuickShellWindows() override;

    // A window's view, built by a higher layer. Its root has the signals the shell passes
    // on: the onboarding view's `tutorialActivated()` (the practice lessons need a working
    // hotkey) and `finished()` (once, when the user is done), the sign-in view's
    // `signedIn()`; the sign-in view also takes the `signInService` property.
    // `prepareEngine` readies the window's engine (image providers, settings) before the
    // view loads. Give each window its view before it is made: one made without a view is
    // empty, and says so in the log.
    struct View {
        QUrl source;
        QVariantMap initialProperties;
        std::function<void(QQmlEngine &)> prepareEngine;
    };
    void useView(ShellWindow window, View view);

    bool exists(ShellWindow window) const override;
    void create(ShellWindow window) override;
    void bringForward(ShellWindow window, bool forceFront) override;
    void setFullyOpaque(ShellWindow window) override;
    void setFloating(ShellWindow window) override;
    void setNormalLevel(ShellWindow window) override;
    void orderOut(ShellWindow window) override;
    void fadeOutAndRelease(ShellWindow window, std::function<void()> done) override;
    bool anyVisible() const override;

    // The window, when made (pictures and tests).
    QQuickView *view(ShellWindow window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forwardViewSignals(ShellWindow window, QObject &root);
    void releaseIfHidden(ShellWindow window, const QQuickView *view);
    void restoreGeometry(QQuickView &view, const QString &key) const;
    void saveGeometry(const QQuickView &view, const QString &key);
    // Moves and, where it must, shrinks `window` so its frame (the title bar too) lies on its
    // screen's free area.
    static void fitFrameToScreen(QWindow &window);

    PreferenceStore &m_preferences;
    ApplicationActivation &m_activation;
    QObject *const m_signIn;
    // Windows shown whose frame is not known yet: they are fitted when they first show.
    // Declared before the windows, which leave it as they go.
    std::set<const QWindow *> m_awaitingFrame;
    std::map<ShellWindow, std::unique_ptr<QQuickView>> m_views;
    std::map<ShellWindow, View> m_givenViews;
};

} // namespace Velmo
