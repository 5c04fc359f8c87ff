/*
 * Drives one BubbleWindow at a time through show, hide and hideImmediately. Each of these bumps
 * the generation number, so a fade end or fallback timer stamped with an older number does
 * nothing. hide starts a fade-out whose posted end and a 0.4 s fallback both lead to finishHide.
 * Whichever arrives first tears the window down, and the other then finds a different window or
 * generation and returns.
 */
#include "bubble/BubbleWindowController.h"

#include "core/AppState.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"

#include <QPointer>

namespace Velmo {

BubbleWindowController::BubbleWindowController(AppState &appState, BubbleWindowFactory &windows, Clock &clock,
                                               QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_windows(windows)
    , m_clock(clock)
{
}

BubbleWindowController::~BubbleWindowController()
{
    // The fallback is cancelled first so no timer of this controller is left with the clock.
    cancelHideFallback();
    teardown();
}

void BubbleWindowController::show(QPoint pointer)
{
    // Ends still pending from an earlier bubble now carry an older generation and are ignored.
    ++m_lifecycleGeneration;
    cancelHideFallback();
    // A bubble still fading out goes at once; its pending end is stale now.
    teardown();
    m_window = m_windows.makeWindow();
    m_activationPoint = pointer;
    // Opacity is zero before the window shows, so its first frame does not appear at full
    // strength.
    m_window->setOpacity(0);
    positionWindow();
    m_window->showWithoutActivating();
    m_window->fadeTo(1, fadeIn, {});
}

void BubbleWindowController::positionWindow()
{
    if (!m_window)
        return;
    m_window->setGeometry(
        BubblePlacement::bubbleGeometry(m_appState.bubblePositionMode(), m_activationPoint, m_windows.screens()));
}

void BubbleWindowController::hide()
{
    if (!m_window)
        return;
    const std::int64_t generation = ++m_lifecycleGeneration;
    BubbleWindow *window = m_window.get();
    // The fade's end is posted, never run inline: the window may report it from inside
    // its own animation code.
    QPointer<BubbleWindowController> self(this);
    m_window->fadeTo(0, fadeOut, [self, window, generation] {
        Executor::main()->post([self, window, generation] {
            if (self)
                self->finishHide(window, generation);
        });
    });
    // The fallback ends the hide even if the fade never reports its end.
    scheduleHideFallback(window, generation);
}

void BubbleWindowController::scheduleHideFallback(BubbleWindow *window, std::int64_t generation)
{
    cancelHideFallback();
    QPointer<BubbleWindowController> self(this);
    m_hideFallbackTimer = m_clock.startTimer(
        std::chrono::milliseconds(qint64(hideFallbackSeconds * 1000)), Executor::main(), [self, window, generation] {
            if (self) {
                self->m_hideFallbackTimer = 0;
                self->finishHide(window, generation);
            }
        });
}

void BubbleWindowController::cancelHideFallback()
{
    if (m_hideFallbackTimer != 0)
        m_clock.cancelTimer(std::exchange(m_hideFallbackTimer, 0));
}

void BubbleWindowController::finishHide(BubbleWindow *window, std::int64_t generation)
{
    // The window pointer is only compared, never followed: a stale one may be gone.
    if (generation != m_lifecycleGeneration || window != m_window.get())
        return;
    // When the fade's end wins, the fallback still pending is cancelled.
    cancelHideFallback();
    teardown();
}

void BubbleWindowController::hideImmediately()
{
    // Any pending fade end or fallback is made stale, even when there is no window.
    ++m_lifecycleGeneration;
    cancelHideFallback();
    if (m_window) {
        m_window->setOpacity(0);
        teardown();
    }
}

void BubbleWindowController::teardown()
{
    if (!m_window)
        return;
    // The window is closed while still owned, so its view is released before the window itself is
    // destroyed.
    m_window->close();
    m_window.reset();
}

} // namespace Velmo
