// The keyboard model for tests: a desktop with this application and "the others", on which
// a test presses, repeats and releases keys. It implements every keyboard seam the way the
// X server behaves:
//   - global monitors see every event while another application has the focus, also the
//     ones a tap or hot key takes;
//   - a tap sees the events of its key and, once it consumed a key-down, everything until
//     that key is up (the key grab turns active);
//   - a hot key fires on its key going down with exactly its modifier (lock keys aside) and
//     then holds the keyboard until its key is up, when it reports the release;
//   - what is left goes to the focused window: this application's (through the local
//     monitors, which may consume it) or another application's.
// Modifier keys reach monitors and windows as flagsChanged events, other keys as
// keyDown/keyUp; a tap sees its own key's keyDown/keyUp. Held keys repeat as further
// keyDowns (detectable auto-repeat).
#pragma once

#include "platform/HotKeyRegistrar.h"
#include "platform/HotkeyPlatform.h"
#include "platform/KeyEventMonitors.h"
#include "platform/KeyEventTap.h"
#include "platform/ModifierState.h"

#include <QList>
#include <QSet>

#include <memory>
#include <optional>

namespace Velmo {

class InMemoryKeyboard final : public std::enable_shared_from_this<InMemoryKeyboard>,
                               public KeyEventTaps,
                               public HotKeyRegistrar,
                               public GlobalKeyMonitors,
                               public LocalKeyMonitors,
                               public ModifierState {
public:
    static std::shared_ptr<InMemoryKeyboard> create();
    // Every seam of the bundle is this keyboard.
    HotkeyPlatform platform();

    // What the user does.
    void press(PhysicalKey key);
    void release(PhysicalKey key);
    void repeat(PhysicalKey key); // an auto-repeat of a held key
    void tap(PhysicalKey key) { press(key), release(key); }
    // Whether this application's window has the keyboard focus.
    void setOurWindowFocused(bool focused) { m_ourWindowFocused = focused; }
    // Whether this application holds the keyboard itself (an open popup menu does): then
    // no tap or hot key can take the keyboard and every event goes to our windows.
    void setOurPopupHoldsKeyboard(bool holds) { m_ourPopupHoldsKeyboard = holds; }
    // The system switches every tap off and tells their owners.
    void disableTaps(KeyEventTap::Notice notice);

    // Where the events went.
    QList<KeyEvent> deliveredToOthers;
    QList<KeyEvent> deliveredToOurWindows;
    QList<KeyEvent> consumed;

    // Refusals: set to make the system refuse taps, hot keys or monitors.
    std::optional<QString> refuseTaps;
    std::optional<QString> refuseHotKeys;
    bool refuseMonitors = false;

    int liveTaps() const;
    int enabledTaps() const;
    int liveHotKeys() const;
    int liveLocalMonitors() const { return int(m_localMonitors.size()); }
    int liveGlobalMonitors() const { return int(m_globalMonitors.size()); }

    // KeyEventTaps
    std::unique_ptr<KeyEventTap> createTap(PhysicalKey key, KeyEventTap::Handlers handlers) override;
    // HotKeyRegistrar
    std::unique_ptr<HotKeyRegistration> registerHotKey(PhysicalKey key, quint32 modifierFlag,
                                                       std::function<void()> onPress,
                                                       std::function<void()> onRelease) override;
    QString failureReason() const override { return m_failureReason; }
    // GlobalKeyMonitors
    std::optional<KeyMonitorToken> addMonitor(quint32 mask, std::function<void(const KeyEvent &)> handler) override;
    // LocalKeyMonitors
    std::optional<KeyMonitorToken> addMonitor(quint32 mask,
                                              std::function<EventDisposition(const KeyEvent &)> handler) override;
    void removeMonitor(KeyMonitorToken token) override;
    // ModifierState
    bool isKeyDown(PhysicalKey key) const override { return m_down.contains(key); }

private:
    struct TapEntry;
    struct HotKeyEntry;
    class Tap;
    class HotKey;
    template<typename Handler>
    struct Monitor {
        KeyMonitorToken token;
        quint32 mask;
        Handler handler;
    };

    InMemoryKeyboard() = default;
    quint32 currentFlags() const;
    void dispatch(PhysicalKey key, bool down);
    bool routeToGrabs(const KeyEvent &physical);
    void deliverToWindows(const KeyEvent &event);

    QSet<PhysicalKey> m_down;
    bool m_ourWindowFocused = false;
    bool m_ourPopupHoldsKeyboard = false;
    QString m_failureReason;
    KeyMonitorToken m_nextToken = 1;
    QList<std::shared_ptr<TapEntry>> m_taps;
    QList<std::shared_ptr<HotKeyEntry>> m_hotKeys;
    QList<Monitor<std::function<void(const KeyEvent &)>>> m_globalMonitors;
    QList<Monitor<std::function<EventDisposition(const KeyEvent &)>>> m_localMonitors;
    // The grab that holds the keyboard until its key is up, if any.
    std::shared_ptr<TapEntry> m_activeTap;
    std::shared_ptr<HotKeyEntry> m_activeHotKey;
};

} // namespace Velmo
