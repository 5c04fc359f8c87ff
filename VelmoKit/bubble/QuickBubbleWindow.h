// The real bubble window: a frameless Qt Quick window with a transparent background that
// stays on top, never takes the focus and lets every click through to the window below.
// The window manager leaves it alone (override-redirect), as it does tooltips: a managed
// window, even one kept above, goes below a focused full-screen window. Each one holds its
// own view model and BubbleView; fades animate the view's opacity, so they show without a
// compositing manager too, and there the window is cut to what the bubble draws. The
// windows share one QML engine, made with the first: a session's bubble then neither
// starts an engine nor tears one down.
#pragma once

#include "bubble/BubbleWindow.h"

#include <QPointer>
#include <QQuickView>
#include <QVariantAnimation>

#include <functional>
#include <memory>


class QQmlEngine;
class QWindow;

namespace Velmo {

class AccessibilityPreferences;
class AppState;
class BubbleViewModel;
class Clock;
class DrawnShapeMask;
class LanguageConfigurationCache;

class QuickBubbleWindow final : public BubbleWindow {
public:
    // `cutToDrawing`: the window shows only what the bubble draws (for a desktop that shows
    // clear pixels black).
    explicit QuickBubbleWindow(std::shared_ptr<QQmlEngine> engine, std::unique_ptr<BubbleViewModel> viewModel,
                               const std::function<void(QWindow &)> &prepareWindow = {}, bool cutToDrawing = false);
    ~QuickBubbleWindow() override;

    void setGeometry(const QRect &geometry) override;
    void setOpacity(double opacity) override;
    void showWithoutActivating() override;
    void fadeTo(double target, const FadeCurve &curve, std::function<void()> finished) override;
    void close() override;

    QQuickView *view() const { return m_view.get(); }
    BubbleViewModel *viewModel() const { return m_viewModel.get(); }

    // The window flags of every bubble window.
    static Qt::WindowFlags flags();

private:
    void applyOpacity(double opacity);

    // The engine outlives the view made with it, and the view the model it binds to.
    std::shared_ptr<QQmlEngine> m_engine;
    std::unique_ptr<BubbleViewModel> m_viewModel;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<DrawnShapeMask> m_shapeMask;
    QVariantAnimation m_fade;
    std::function<void()> m_fadeFinished;
};

class QuickBubbleWindowFactory final : public BubbleWindowFactory {
public:
    struct Dependencies {
        AppState *appState = nullptr;
        const LanguageConfigurationCache *languages = nullptr;
        AccessibilityPreferences *accessibility = nullptr;
        Clock *clock = nullptr;
        // Runs on every new window before it is shown: the desktop's own hints (e.g. all
        // workspaces) that Qt's window flags do not cover.
        std::function<void(QWindow &)> prepareWindow;
        // Whether the desktop blends a translucent window with what lies below it (a
        // compositing manager runs). Where it does not, clear pixels show black, so each
        // window is cut to what the bubble draws. Empty: it does.
        std::function<bool()> compositingManagerRunning;
    };
    explicit QuickBubbleWindowFactory(Dependencies dependencies);

    std::unique_ptr<BubbleWindow> makeWindow() override;
    QList<BubbleScreen> screens() const override;
    // The view of the last window made, while it exists (for tests and benchmarks).
    QQuickView *lastView() const { return m_lastView; }

private:
    Dependencies m_dependencies;
    std::shared_ptr<QQmlEngine> m_engine;
    QPointer<QQuickView> m_lastView;
};

} // namespace Velmo
