// When the user last typed text into each program's windows, from the X server's raw key
// events (XInput 2). Text keys are those that write or erase text (letters, digits, space,
// Return, BackSpace...) pressed without Ctrl, Alt or Super: a shortcut, the hotkey or a
// lone modifier is not typing. The window a key went to is the one with the focus when the
// key came. Asked on the main thread; does nothing off X11.
//
// The keys come on a connection of our own, read on a thread of its own: neither the Qt
// xcb platform's connection nor the main thread, nor the windows it draws, hear another
// program's typing. A key costs that thread one wake-up, its press: the focus is followed
// as it moves (the server tells the window losing it), and the modifiers held by the
// keyboard's state as XKB announces its changes, in order with the keys.
//
// Before an answer, a mark sent through our connection comes back to the reader behind
// every key the server saw until then; and a mark sent to ourselves through the Qt
// connection comes back behind the selection owners the server announced there (see
// X11SelectionTakenTimes), which Qt reads on a thread of its own and hands to the main
// thread later.
#pragma once

#include "foundation/Waiter.h"
#include "platform/linux/X11Keymap.h"

#include <QAbstractNativeEventFilter>
#include <QCoroTask>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace Velmo {

class X11TypingTimes final : public QAbstractNativeEventFilter {
public:
    X11TypingTimes();
    ~X11TypingTimes() override;
    X11TypingTimes(const X11TypingTimes &) = delete;
    X11TypingTimes &operator=(const X11TypingTimes &) = delete;

    // How long each mark may take to come back; the answer then goes by the keys seen so far.
    static constexpr std::chrono::milliseconds markBound{200};

    // The server time of the last text key typed into a window of the program (X client)
    // that made `window`; none when none was since we started watching.
    QCoro::Task<std::optional<std::uint32_t>> lastTypedInto(xcb_window_t window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // Opens our own connection and selects the raw key presses there; false without
    // XInput 2 or XKB.
    bool listenForKeys();
    // Learns the focus anew, and watches the window that has it for the focus leaving.
    void followFocus();
    // The modifiers whose keys make a key a shortcut, from the modifier map.
    void readShortcutModifiers();
    // The reader thread's loop, until the mark that ends it.
    void readKeys();
    void handleKey(const xcb_generic_event_t *event);
    void noteTextKey(std::uint32_t time);
    // Sends a mark through `connection` to `window`, which its maker hears, with `number`.
    static void sendMark(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type, std::uint32_t number);
    // Waits, bounded, for `back`.
    static QCoro::Task<> markCameBack(Waiter<void> back);

    // The Qt connection, for its mark.
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_markWindow = XCB_NONE;
    xcb_atom_t m_markAtom = XCB_NONE;
    std::uint32_t m_markSent = 0;
    Waiter<void> m_markBack;

    // Ours, for the keys, read by `m_reader` alone.
    xcb_connection_t *m_keys = nullptr;
    xcb_window_t m_keysMarkWindow = XCB_NONE;
    std::uint8_t m_xinputOpcode = 0;
    std::uint32_t m_clientMask = 0;
    std::optional<X11Keymap> m_keymap;
    std::uint8_t m_xkbEvent = 0;
    xcb_window_t m_root = XCB_NONE;
    // The window with the focus, or 0 or 1 (None, PointerRoot): no program's.
    xcb_window_t m_focus = XCB_NONE;
    std::uint16_t m_shortcutModifiers = 0;
    // The modifiers the keys held down set now.
    std::uint16_t m_heldModifiers = 0;
    std::thread m_reader;

    // Shared by the reader and the main thread.
    std::mutex m_mutex;
    // By the X client's base id.
    std::map<std::uint32_t, std::uint32_t> m_lastTyped;
    std::uint32_t m_keysMarkSent = 0;
    Waiter<void> m_keysMarkBack;
};

} // namespace Velmo
