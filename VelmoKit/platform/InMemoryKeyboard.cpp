/*
 * Plays every keyboard seam at once for tests: event taps, hot keys, global and local monitors and
 * modifier state, handed out together by platform(). Each press or release goes through dispatch:
 * global monitors see it while our windows lack the keyboard, then grabs by a held hot key or tap,
 * then the taps and hot keys, and what nothing takes goes to local monitors or to other programs.
 * Each outcome is appended to consumed, deliveredToOurWindows or deliveredToOthers. Tap and
 * hot-key handles remove their entries when destroyed and hold the keyboard weakly.
 */
#include "platform/InMemoryKeyboard.h"

#include <algorithm>

namespace Velmo {

struct InMemoryKeyboard::TapEntry {
    PhysicalKey key;
    KeyEventTap::Handlers handlers;
    // A disabled tap gets no events until its handle's enable is called.
    bool enabled = true;
};

struct InMemoryKeyboard::HotKeyEntry {
    PhysicalKey key;
    quint32 modifierFlag;
    std::function<void()> onPress;
    std::function<void()> onRelease;
};

class InMemoryKeyboard::Tap final : public KeyEventTap {
public:
    Tap(std::weak_ptr<InMemoryKeyboard> keyboard, std::shared_ptr<TapEntry> entry)
        : m_keyboard(std::move(keyboard))
        , m_entry(std::move(entry))
    {
    }
    ~Tap() override
    {
        // Removing an active grab as well keeps later events of its key from reaching a destroyed
        // tap.
        if (auto keyboard = m_keyboard.lock()) {
            keyboard->m_taps.removeAll(m_entry);
            if (keyboard->m_activeTap == m_entry)
                keyboard->m_activeTap.reset();
        }
    }
    void enable() override { m_entry->enabled = true; }

private:
    std::weak_ptr<InMemoryKeyboard> m_keyboard;
    std::shared_ptr<TapEntry> m_entry;
};

class InMemoryKeyboard::HotKey final : public HotKeyRegistration {
public:
    HotKey(std::weak_ptr<InMemoryKeyboard> keyboard, std::shared_ptr<HotKeyEntry> entry)
        : m_keyboard(std::move(keyboard))
        , m_entry(std::move(entry))
    {
    }
    ~HotKey() override
    {
        if (auto keyboard = m_keyboard.lock()) {
            keyboard->m_hotKeys.removeAll(m_entry);
            if (keyboard->m_activeHotKey == m_entry)
                keyboard->m_activeHotKey.reset();
        }
    }

private:
    std::weak_ptr<InMemoryKeyboard> m_keyboard;
    std::shared_ptr<HotKeyEntry> m_entry;
};

std::shared_ptr<InMemoryKeyboard> InMemoryKeyboard::create()
{
    // Always owned by a shared_ptr, so platform() and the handles' weak_from_this work.
    return std::shared_ptr<InMemoryKeyboard>(new InMemoryKeyboard());
}

HotkeyPlatform InMemoryKeyboard::platform()
{
    auto self = shared_from_this();
    return {self, self, self, self, self};
}

void InMemoryKeyboard::press(PhysicalKey key)
{
    // Pressing a held key counts as auto-repeat: another key-down, not a second entry.
    if (m_down.contains(key))
        return repeat(key);
    m_down.insert(key);
    dispatch(key, true);
}

void InMemoryKeyboard::release(PhysicalKey key)
{
    // Releasing a key that is not down dispatches nothing.
    if (!m_down.remove(key))
        return;
    dispatch(key, false);
}

void InMemoryKeyboard::repeat(PhysicalKey key)
{
    if (m_down.contains(key))
        dispatch(key, true);
}

void InMemoryKeyboard::disableTaps(KeyEventTap::Notice notice)
{
    // Iterates a copy, so an onDisabled handler may destroy its tap.
    const auto taps = m_taps;
    for (const auto &tap : taps) {
        tap->enabled = false;
        if (tap->handlers.onDisabled)
            tap->handlers.onDisabled(notice);
    }
}

int InMemoryKeyboard::liveTaps() const
{
    return int(m_taps.size());
}

int InMemoryKeyboard::enabledTaps() const
{
    return int(std::count_if(m_taps.begin(), m_taps.end(), [](const auto &tap) { return tap->enabled; }));
}

int InMemoryKeyboard::liveHotKeys() const
{
    return int(m_hotKeys.size());
}

quint32 InMemoryKeyboard::currentFlags() const
{
    quint32 flags = 0;
    for (PhysicalKey key : m_down)
        flags |= modifierFlagOf(key);
    return flags;
}

void InMemoryKeyboard::dispatch(PhysicalKey key, bool down)
{
    const bool isModifier = modifierFlagOf(key) != 0;
    // Flags are read after m_down changed: pressing Shift includes its flag, releasing it leaves
    // it out. Windows and monitors see modifiers as flagsChanged; grabs see key-down and key-up.
    const KeyEvent keyEvent{down ? KeyEvent::Kind::keyDown : KeyEvent::Kind::keyUp, key, currentFlags()};
    const KeyEvent windowEvent = isModifier ? KeyEvent{KeyEvent::Kind::flagsChanged, key, currentFlags()} : keyEvent;

    // Global monitors only observe; they cannot keep an event from the steps below.
    if (!m_ourWindowFocused && !m_ourPopupHoldsKeyboard) {
        const auto globals = m_globalMonitors;
        for (const auto &monitor : globals) {
            if (monitor.mask & maskOf(windowEvent.kind))
                monitor.handler(windowEvent);
        }
    }
    // While our popup holds the keyboard, grabs are skipped and everything goes to our windows.
    if (!m_ourPopupHoldsKeyboard && routeToGrabs(keyEvent)) {
        consumed.append(windowEvent);
        return;
    }
    deliverToWindows(windowEvent);
}

// True when a tap or a hot key took the event.
bool InMemoryKeyboard::routeToGrabs(const KeyEvent &event)
{
    const bool down = event.kind == KeyEvent::Kind::keyDown;
    // While a hot key is held every event is swallowed; only the release of its own key ends the
    // grab and calls onRelease.
    if (m_activeHotKey) {
        const auto hotKey = m_activeHotKey;
        if (!down && event.key == hotKey->key) {
            m_activeHotKey.reset();
            hotKey->onRelease();
        }
        return true;
    }
    // Other keys are swallowed while a tap grabs; key-up of its own key ends the grab even when
    // the tap is disabled.
    if (m_activeTap) {
        const auto tap = m_activeTap;
        if (event.key != tap->key)
            return true;
        if (!down)
            m_activeTap.reset();
        if (tap->enabled)
            tap->handlers.onEvent(event);
        return true;
    }
    // The first enabled tap for the key decides: consuming a key-down starts a grab, passing sends
    // the event on to windows, and later taps and hot keys are not tried.
    for (const auto &tap : m_taps) {
        if (tap->key != event.key || !tap->enabled)
            continue;
        const auto entry = tap;
        if (entry->handlers.onEvent(event) == EventDisposition::consume) {
            if (down)
                m_activeTap = entry;
            return true;
        }
        return false;
    }
    if (down) {
        for (const auto &hotKey : m_hotKeys) {
            // Flags outside comparisonMask are ignored; the rest must equal the registered flag
            // exactly.
            if (hotKey->key == event.key && (event.modifierFlags & ModifierFlag::comparisonMask) == hotKey->modifierFlag) {
                m_activeHotKey = hotKey;
                const auto entry = hotKey;
                entry->onPress();
                return true;
            }
        }
    }
    return false;
}

void InMemoryKeyboard::deliverToWindows(const KeyEvent &event)
{
    // Local monitors run only for our own windows.
    if (!m_ourWindowFocused && !m_ourPopupHoldsKeyboard) {
        deliveredToOthers.append(event);
        return;
    }
    const auto locals = m_localMonitors;
    for (const auto &monitor : locals) {
        // The first matching monitor that consumes ends delivery; a copy is iterated so a handler
        // may remove monitors.
        if ((monitor.mask & maskOf(event.kind)) && monitor.handler(event) == EventDisposition::consume) {
            consumed.append(event);
            return;
        }
    }
    deliveredToOurWindows.append(event);
}

std::unique_ptr<KeyEventTap> InMemoryKeyboard::createTap(PhysicalKey key, KeyEventTap::Handlers handlers)
{
    if (refuseTaps) {
        // The reason is kept for failureReason().
        m_failureReason = *refuseTaps;
        return nullptr;
    }
    auto entry = std::make_shared<TapEntry>(TapEntry{key, std::move(handlers)});
    m_taps.append(entry);
    return std::make_unique<Tap>(weak_from_this(), entry);
}

std::unique_ptr<HotKeyRegistration> InMemoryKeyboard::registerHotKey(PhysicalKey key, quint32 modifierFlag,
                                                                     std::function<void()> onPress,
                                                                     std::function<void()> onRelease)
{
    if (refuseHotKeys) {
        m_failureReason = *refuseHotKeys;
        return nullptr;
    }
    auto entry = std::make_shared<HotKeyEntry>(HotKeyEntry{key, modifierFlag, std::move(onPress), std::move(onRelease)});
    m_hotKeys.append(entry);
    return std::make_unique<HotKey>(weak_from_this(), entry);
}

std::optional<KeyMonitorToken> InMemoryKeyboard::addMonitor(quint32 mask,
                                                            std::function<void(const KeyEvent &)> handler)
{
    // Refused monitors give no reason.
    if (refuseMonitors)
        return std::nullopt;
    // One token counter serves both lists, so removeMonitor can search both with one token.
    m_globalMonitors.append({m_nextToken, mask, std::move(handler)});
    return m_nextToken++;
}

std::optional<KeyMonitorToken> InMemoryKeyboard::addMonitor(quint32 mask,
                                                            std::function<EventDisposition(const KeyEvent &)> handler)
{
    if (refuseMonitors)
        return std::nullopt;
    m_localMonitors.append({m_nextToken, mask, std::move(handler)});
    return m_nextToken++;
}

void InMemoryKeyboard::removeMonitor(KeyMonitorToken token)
{
    m_globalMonitors.removeIf([token](const auto &monitor) { return monitor.token == token; });
    m_localMonitors.removeIf([token](const auto &monitor) { return monitor.token == token; });
}

} // namespace Velmo
