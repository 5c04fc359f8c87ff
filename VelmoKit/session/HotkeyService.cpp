/*
 * Turns presses and releases of the hotkey into the onActivate and onDeactivate callbacks.
 * registerMode clears any earlier detection, then follows one of two paths chosen by the mode's
 * binding. A single-key binding installs an event tap; its key edges flip m_fnIsActive and post
 * the callbacks to the main executor. A modifier+Space binding registers a system hot key plus
 * three local monitors, and those call handleHotkeyDown and handleHotkeyUp directly, which flip
 * m_modifierSpaceIsActive. Every handler holds m_self weakly, so it does nothing, or answers pass,
 * once the destructor has reset it.
 */
#include "session/HotkeyService.h"

#include "foundation/AppLog.h"
#include "foundation/Executor.h"
#include "core/HotkeyBinding.h"

namespace Velmo {

HotkeyService::HotkeyService(HotkeyPlatform platform)
    : m_platform(std::move(platform))
    , m_self(std::make_shared<HotkeyService *>(this))
{
}

HotkeyService::~HotkeyService()
{
    // Reset first, so a handler or posted callback that fires during the rest of the teardown
    // finds no service.
    m_self.reset();
    m_hotKey.reset();
    m_fnEventTap.reset();
    removeModifierSpaceMonitors();
}

// A platform handler that calls `method` while the service lives and answers `ifGone`
// after.
template<typename Result, typename... Args>
std::function<Result(Args...)> HotkeyService::whileAlive(Result (HotkeyService::*method)(Args...), Result ifGone)
{
    std::weak_ptr<HotkeyService *> self = m_self;
    return [self, method, ifGone](Args... args) -> Result {
        // The lock succeeds only until the destructor resets m_self; after that every wrapped
        // handler returns ifGone.
        if (const auto service = self.lock())
            return ((*service)->*method)(args...);
        return ifGone;
    };
}

std::function<void()> HotkeyService::whileAlive(void (HotkeyService::*method)())
{
    std::weak_ptr<HotkeyService *> self = m_self;
    return [self, method] {
        if (const auto service = self.lock())
            ((*service)->*method)();
    };
}

bool HotkeyService::registerMode(HotkeyMode mode)
{
    // Returning here leaves the current registration, the mode and the last error untouched.
    if (!onActivate || !onDeactivate)
        return false;
    // If a key is latched as held, this posts its onDeactivate before the new mode takes over.
    clearRegistration();
    m_currentMode = mode;
    // Cleared before the attempt, so only a failure in this call leaves a reason behind.
    m_registrationError.reset();
    const HotkeyBinding binding = hotkeyBinding(mode);
    return binding.isSingleKey() ? installFnEventTap() : registerModifierSpaceHotkey(binding.modifierFlag, mode);
}

void HotkeyService::unregister()
{
    clearRegistration();
}

// Drops every detection. A latch that was set belongs to a press whose release will not
// be seen any more, so the owner is told the key is up; otherwise a session would wait
// for that release for ever.
void HotkeyService::clearRegistration()
{
    const bool wasHeld = m_fnIsActive || m_modifierSpaceIsActive;
    m_hotKey.reset();
    removeFnEventTap();
    removeModifierSpaceMonitors();
    if (wasHeld)
        postCallback(false);
}

bool HotkeyService::installFnEventTap()
{
    // An existing tap is kept as it is.
    if (m_fnEventTap)
        return true;
    KeyEventTap::Handlers handlers;
    handlers.onEvent = whileAlive(&HotkeyService::handleFnTapEvent, EventDisposition::pass);
    std::weak_ptr<HotkeyService *> self = m_self;
    // A tap reported as disabled is switched back on in place, but only while the service and its
    // tap still exist.
    handlers.onDisabled = [self](KeyEventTap::Notice) {
        if (const auto service = self.lock(); service && (*service)->m_fnEventTap)
            (*service)->m_fnEventTap->enable();
    };
    // The key comes from m_currentMode, which registerMode sets before calling here.
    m_fnEventTap = m_platform.taps->createTap(hotkeyBinding(m_currentMode).key, std::move(handlers));
    if (!m_fnEventTap) {
        fail(QStringLiteral("Failed to grab the %1 hotkey key").arg(hotkeyKeyName(m_currentMode)), m_platform.taps->failureReason());
        return false;
    }
    return true;
}

void HotkeyService::removeFnEventTap()
{
    m_fnEventTap.reset();
    m_fnIsActive = false;
}

// The tap reports its key's own down and up edges; any other event passes untouched.
EventDisposition HotkeyService::handleFnTapEvent(const KeyEvent &event)
{
    const HotkeyBinding binding = hotkeyBinding(m_currentMode);
    // Events for any other key pass untouched, as do all events once the binding is no longer a
    // single key.
    if (!binding.isSingleKey() || event.key != binding.key)
        return EventDisposition::pass;
    switch (event.kind) {
    case KeyEvent::Kind::keyDown: setFnActive(true); break;
    case KeyEvent::Kind::keyUp: setFnActive(false); break;
    case KeyEvent::Kind::flagsChanged: return EventDisposition::pass;
    }
    // Both edges are consumed, including auto-repeat downs that setFnActive ignores.
    return EventDisposition::consume;
}

void HotkeyService::setFnActive(bool active)
{
    // Repeated downs find the latch already set and post nothing, so each press posts one activate
    // and one deactivate.
    if (active == m_fnIsActive)
        return;
    m_fnIsActive = active;
    postCallback(active);
}

void HotkeyService::postCallback(bool activate)
{
    std::weak_ptr<HotkeyService *> self = m_self;
    // The callback is looked up only when the post runs, so a service destroyed in between calls
    // nothing.
    Executor::main()->post([self, activate] {
        const auto service = self.lock();
        if (!service)
            return;
        const auto &callback = activate ? (*service)->onActivate : (*service)->onDeactivate;
        if (callback)
            callback();
    });
}

bool HotkeyService::registerModifierSpaceHotkey(quint32 modifierFlag, HotkeyMode mode)
{
    m_hotKey = m_platform.hotKeys->registerHotKey(PhysicalKey::space, modifierFlag,
                                                  whileAlive(&HotkeyService::handleHotkeyDown),
                                                  whileAlive(&HotkeyService::handleHotkeyUp));
    if (!m_hotKey) {
        fail(QStringLiteral("Failed to register the %1 hotkey").arg(hotkeyKeyName(mode)),
             m_platform.hotKeys->failureReason());
        return false;
    }
    // Monitors are installed only after the hot key succeeds; a failure leaves none behind.
    installModifierSpaceMonitors(mode);
    return true;
}

void HotkeyService::handleHotkeyDown()
{
    // The hot key and the local keyDown monitor both report the same press; this latch turns every
    // report after the first into a no-op.
    if (m_modifierSpaceIsActive)
        return;
    m_modifierSpaceIsActive = true;
    if (onActivate)
        onActivate();
}

void HotkeyService::handleHotkeyUp()
{
    if (!m_modifierSpaceIsActive)
        return;
    m_modifierSpaceIsActive = false;
    if (onDeactivate)
        onDeactivate();
}

void HotkeyService::installModifierSpaceMonitors(HotkeyMode mode)
{
    // Clears any earlier tokens first, so installing twice does not leave stray monitors.
    removeModifierSpaceMonitors();
    std::weak_ptr<HotkeyService *> self = m_self;
    // Binds the mode at install time, so these handlers compare against the registered mode's
    // modifier.
    auto withMode = [self, mode](EventDisposition (HotkeyService::*method)(const KeyEvent &, HotkeyMode)) {
        return [self, mode, method](const KeyEvent &event) {
            const auto service = self.lock();
            return service ? ((*service)->*method)(event, mode) : EventDisposition::pass;
        };
    };
    LocalKeyMonitors &monitors = *m_platform.localMonitors;
    m_modifierSpaceLocalKeyDownMonitor =
        monitors.addMonitor(KeyEventMask::keyDown, withMode(&HotkeyService::handleLocalKeyDown));
    m_modifierSpaceLocalKeyUpMonitor =
        monitors.addMonitor(KeyEventMask::keyUp, whileAlive(&HotkeyService::handleLocalKeyUp, EventDisposition::pass));
    m_modifierSpaceLocalFlagsMonitor =
        monitors.addMonitor(KeyEventMask::flagsChanged, withMode(&HotkeyService::handleLocalFlagsChanged));
}

void HotkeyService::removeModifierSpaceMonitors()
{
    for (auto *token : {&m_modifierSpaceLocalKeyDownMonitor, &m_modifierSpaceLocalKeyUpMonitor,
                        &m_modifierSpaceLocalFlagsMonitor}) {
        if (*token)
            m_platform.localMonitors->removeMonitor(**token);
        // Each token ends up empty, whether or not it held a monitor.
        token->reset();
    }
    // Cleared without a callback; clearRegistration reads the latch beforehand so it can send the
    // release.
    m_modifierSpaceIsActive = false;
}

// Space with exactly the mode's modifier (Shift+Alt+Space is someone else's shortcut).
// Repeats while held are consumed too.
EventDisposition HotkeyService::handleLocalKeyDown(const KeyEvent &event, HotkeyMode mode)
{
    // Flags outside ModifierFlag::comparisonMask are dropped first; what remains must equal the
    // mode's flag exactly, so an extra modifier in that mask makes the event pass.
    if (event.key != PhysicalKey::space
        || (event.modifierFlags & ModifierFlag::comparisonMask) != hotkeyBinding(mode).modifierFlag)
        return EventDisposition::pass;
    handleHotkeyDown();
    return EventDisposition::consume;
}

EventDisposition HotkeyService::handleLocalKeyUp(const KeyEvent &event)
{
    // A Space release is consumed only while a press is latched; otherwise it passes.
    if (!m_modifierSpaceIsActive || event.key != PhysicalKey::space)
        return EventDisposition::pass;
    handleHotkeyUp();
    return EventDisposition::consume;
}

// The modifier let go before Space ends the press; the event itself always passes.
EventDisposition HotkeyService::handleLocalFlagsChanged(const KeyEvent &event, HotkeyMode mode)
{
    // Only the mode's own bit is tested; other modifiers changing while it stays down do not end
    // the press.
    if (m_modifierSpaceIsActive && !(event.modifierFlags & hotkeyBinding(mode).modifierFlag))
        handleHotkeyUp();
    return EventDisposition::pass;
}

void HotkeyService::fail(const QString &logLine, const QString &reason)
{
    AppLog::error(LogCategory::Hotkey, logLine);
    AppLog::error(LogCategory::Hotkey, reason);
    // registrationError() returns this reason; the log line is not stored.
    m_registrationError = reason;
}

} // namespace Velmo
