// Turns presses and releases of the push-to-talk key, in any application, into two
// callbacks: onActivate when the key goes down, onDeactivate when it comes up. It holds no
// session state; every press gives at most one of each.
//
// Single-key modes tap their key (the events are consumed; the callbacks are posted to
// the main thread, never run inside the tap). Modifier+Space modes register a system-wide
// hot key plus three local monitors for this application's own windows, which catch the
// combination when it reaches our windows and a modifier let go before Space; those paths
// call back at once. Main thread only.
#pragma once

#include "core/AppEnums.h"
#include "platform/HotkeyPlatform.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velmo {

class HotkeyService final {
public:
    explicit HotkeyService(HotkeyPlatform platform);
    ~HotkeyService();
    HotkeyService(const HotkeyService &) = delete;
    HotkeyService &operator=(const HotkeyService &) = delete;

    // Set both before registerMode().
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;

    // Installs detection for `mode`, replacing any earlier one; whether detection is in
    // place. False without both callbacks (nothing changes then) or when the system refuses
    // the key (registrationError() says why). A key held at that moment gets its
    // onDeactivate, since its release can no longer be seen.
    bool registerMode(HotkeyMode mode);
    // Removes all detection; a key held at that moment gets its onDeactivate.
    void unregister();

    HotkeyMode currentMode() const { return m_currentMode; }
    // Why the last registration failed, in words for the user; nothing after a success.
    const std::optional<QString> &registrationError() const { return m_registrationError; }

    // The latches: true between the down and the up edge of a press. The session driver
    // writes them when a session hits its time limit; a write calls no callback.
    bool fnIsActive() const { return m_fnIsActive; }
    void setFnIsActive(bool active) { m_fnIsActive = active; }
    bool modifierSpaceIsActive() const { return m_modifierSpaceIsActive; }
    void setModifierSpaceIsActive(bool active) { m_modifierSpaceIsActive = active; }

private:
    void clearRegistration();
    bool installFnEventTap();
    void removeFnEventTap();
    bool registerModifierSpaceHotkey(quint32 modifierFlag, HotkeyMode mode);
    void installModifierSpaceMonitors(HotkeyMode mode);
    void removeModifierSpaceMonitors();
    EventDisposition handleFnTapEvent(const KeyEvent &event);
    void setFnActive(bool active);
    void handleHotkeyDown();
    void handleHotkeyUp();
    EventDisposition handleLocalKeyDown(const KeyEvent &event, HotkeyMode mode);
    EventDisposition handleLocalKeyUp(const KeyEvent &event);
    EventDisposition handleLocalFlagsChanged(const KeyEvent &event, HotkeyMode mode);
    void fail(const QString &logLine, const QString &reason);
    void postCallback(bool activate);
    template<typename Result, typename... Args>
    std::function<Result(Args...)> whileAlive(Result (HotkeyService::*method)(Args...), Result ifGone);
    std::function<void()> whileAlive(void (HotkeyService::*method)());

    HotkeyPlatform m_platform;
    std::unique_ptr<HotKeyRegistration> m_hotKey;
    std::unique_ptr<KeyEventTap> m_fnEventTap;
    bool m_fnIsActive = false;
    std::optional<KeyMonitorToken> m_modifierSpaceLocalKeyDownMonitor;
    std::optional<KeyMonitorToken> m_modifierSpaceLocalKeyUpMonitor;
    std::optional<KeyMonitorToken> m_modifierSpaceLocalFlagsMonitor;
    bool m_modifierSpaceIsActive = false;
    HotkeyMode m_currentMode = HotkeyMode::fn;
    std::optional<QString> m_registrationError;
    // Platform handlers and posted callbacks hold this weakly: they do nothing once the
    // service is gone.
    std::shared_ptr<HotkeyService *> m_self;
};

} // namespace Velmo
