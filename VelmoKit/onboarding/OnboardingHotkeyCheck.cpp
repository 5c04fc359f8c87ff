/*
 * Runs the onboarding key test on a HotkeyService owned here, whose activate and deactivate
 * callbacks feed keyDown and keyUp. start() is the one place that (re)registers the chosen mode:
 * it drops any earlier registration and pending hint, then either arms the one-shot hint timer or
 * records why the key cannot be used. The chosen mode is written through to AppState, and every
 * state change is announced by the single changed() signal.
 */
#include "onboarding/OnboardingHotkeyCheck.h"

#include "core/AppState.h"
#include "core/HotkeyBinding.h"
#include "session/HotkeyService.h"

#include <QPointer>

#include <algorithm>
#include <array>

namespace Velmo {

namespace {

// The offered keys in display order; presets() reports them as ints and stepAppeared falls back to
// the first one.
constexpr std::array onboardingHotkeyPresets{HotkeyMode::fn, HotkeyMode::rightCommand, HotkeyMode::optionSpace};

bool isOnboardingPreset(HotkeyMode mode)
{
    return std::find(onboardingHotkeyPresets.begin(), onboardingHotkeyPresets.end(), mode) != onboardingHotkeyPresets.end();
}

} // namespace

OnboardingHotkeyCheck::OnboardingHotkeyCheck(AppState &appState, const HotkeyPlatform &keyboard, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_clock(clock)
    , m_service(std::make_unique<HotkeyService>(keyboard))
{
    m_service->onActivate = [this] { keyDown(); };
    m_service->onDeactivate = [this] { keyUp(); };
}

OnboardingHotkeyCheck::~OnboardingHotkeyCheck()
{
    // Released while this object is whole: a key held now reports its release here.
    stop();
}

QVariantList OnboardingHotkeyCheck::presets() const
{
    QVariantList modes;
    for (const HotkeyMode mode : onboardingHotkeyPresets)
        modes.append(int(mode));
    return modes;
}

QString OnboardingHotkeyCheck::selectedKeyName() const
{
    return hotkeyKeyName(m_selectedMode);
}

void OnboardingHotkeyCheck::stepAppeared()
{
    const HotkeyMode stored = m_appState.hotkeyMode();
    m_selectedMode = isOnboardingPreset(stored) ? stored : HotkeyMode::fn;
    m_appState.setHotkeyMode(m_selectedMode);
    m_keyIsDown = false;
    start();
}

void OnboardingHotkeyCheck::select(int mode)
{
    // Any value inside allHotkeyModes is accepted, not only the presets; anything outside is
    // dropped without a change signal.
    if (mode < 0 || mode >= int(allHotkeyModes.size()))
        return;
    m_selectedMode = HotkeyMode(mode);
    m_appState.setHotkeyMode(m_selectedMode);
    m_detected = false;
    m_keyIsDown = false;
    m_hintVisible = false;
    start();
}

void OnboardingHotkeyCheck::start()
{
    m_service->unregister();
    cancelHint();
    // On success an earlier failure text is cleared, so passed() again depends on a press having
    // been detected.
    if (m_service->registerMode(m_selectedMode)) {
        m_failure.clear();
        QPointer<OnboardingHotkeyCheck> self(this);
        m_hintTimer = m_clock.startTimer(hintDelay, Executor::main(), [self] {
            if (!self)
                return;
            // The id is zeroed first so that a later cancelHint does not cancel a timer that has
            // already fired.
            self->m_hintTimer = 0;
            if (!self->m_detected) {
                self->m_hintVisible = true;
                Q_EMIT self->changed();
            }
        });
    } else {
        // The service's own reason wins; a missing or empty one falls back to the generic text,
        // and either one makes passed() true.
        const std::optional<QString> &reason = m_service->registrationError();
        //% "This key can't be used right now."
        m_failure = reason && !reason->isEmpty() ? *reason : qtTrId("onboarding.hotkey.unavailable");
        m_hintVisible = false;
    }
    Q_EMIT changed();
}

void OnboardingHotkeyCheck::stop()
{
    m_service->unregister();
    cancelHint();
}

void OnboardingHotkeyCheck::keyDown()
{
    m_keyIsDown = true;
    m_detected = true;
    cancelHint();
    m_hintVisible = false;
    Q_EMIT changed();
}

void OnboardingHotkeyCheck::keyUp()
{
    // A release with no press seen since select() or stepAppeared() reset the state emits nothing.
    if (!m_keyIsDown)
        return;
    m_keyIsDown = false;
    Q_EMIT changed();
}

void OnboardingHotkeyCheck::cancelHint()
{
    if (m_hintTimer != 0)
        m_clock.cancelTimer(std::exchange(m_hintTimer, 0));
}

} // namespace Velmo
