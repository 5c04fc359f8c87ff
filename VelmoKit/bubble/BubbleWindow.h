// The bubble's window as the controller drives it: one floating, click-through window that
// never takes focus, made new for every bubble with a new view inside. QuickBubbleWindow
// is the real one over Qt Quick; tests give the controller a recording model.
#pragma once

#include "bubble/BubblePlacement.h"

#include <QEasingCurve>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>

namespace Velmo {

struct FadeCurve {
    double seconds = 0;
    QEasingCurve easing;
};

class BubbleWindow {
public:
    virtual ~BubbleWindow() = default;

    virtual void setGeometry(const QRect &geometry) = 0;
    // Sets the opacity at once, stopping a running fade.
    virtual void setOpacity(double opacity) = 0;
    // Shows the window above the others without activating it or the application.
    virtual void showWithoutActivating() = 0;
    // Animates the opacity to `target`. `finished` runs once when the fade ends, unless the
    // window is closed or a new fade or setOpacity replaces it first.
    virtual void fadeTo(double target, const FadeCurve &curve, std::function<void()> finished) = 0;
    // Hides the window and releases its view; nothing of it shows or runs afterwards.
    virtual void close() = 0;
};

class BubbleWindowFactory {
public:
    virtual ~BubbleWindowFactory() = default;
    // A new window with a new view, not yet shown.
    virtual std::unique_ptr<BubbleWindow> makeWindow() = 0;
    // The screens, the primary one first.
    virtual QList<BubbleScreen> screens() const = 0;
};

} // namespace Velmo
