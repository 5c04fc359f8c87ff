// Owns the recording bubble's window: makes a new one (with a new view) for every show,
// places it, fades it in and out and closes it. It does not decide what the bubble shows;
// the view follows AppState by itself. A generation number makes the deferred end of a
// fade-out (the fade's own end, or a fallback 0.4 s later for a fade that never reports)
// act only on the bubble it was meant for, never on a newer one. Main thread only; the
// session driver owns the one instance.
#pragma once

#include "bubble/BubbleWindow.h"
#include "core/BubblePresenter.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace Velmo {

class AppState;
class Clock;

class BubbleWindowController final : public QObject, public BubblePresenter {
    Q_OBJECT
public:
    static inline const FadeCurve fadeIn{0.16, [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment({0.0, 0.0}, {0.58, 1.0}, {1.0, 1.0}); // ease-out
        return curve;
    }()};
    static inline const FadeCurve fadeOut{0.22, [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment({0.4, 0.0}, {0.6, 1.0}, {1.0, 1.0});
        return curve;
    }()};
    static constexpr double hideFallbackSeconds = 0.4;

    BubbleWindowController(AppState &appState, BubbleWindowFactory &windows, Clock &clock, QObject *parent = nullptr);
    ~BubbleWindowController() override;

    void show(QPoint pointer) override;
    void hide() override;
    void hideImmediately() override;

    std::int64_t lifecycleGeneration() const { return m_lifecycleGeneration; }
    bool hasWindow() const { return m_window != nullptr; }
    QPoint activationPoint() const { return m_activationPoint; }

private:
    void positionWindow();
    void scheduleHideFallback(BubbleWindow *window, std::int64_t generation);
    void cancelHideFallback();
    void finishHide(BubbleWindow *window, std::int64_t generation);
    void teardown();

    AppState &m_appState;
    BubbleWindowFactory &m_windows;
    Clock &m_clock;
    std::unique_ptr<BubbleWindow> m_window;
    std::int64_t m_lifecycleGeneration = 0;
    std::uint64_t m_hideFallbackTimer = 0;
    QPoint m_activationPoint;
};

} // namespace Velmo
