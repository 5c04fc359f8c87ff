// When the user last typed text into each program's windows, from the X server's raw key
// events (XInput 2). Text keys are those that write or erase text (letters, digits, space,
// Return, BackSpace...) pressed without Ctrl, Alt or Super: a shortcut, the hotkey or a
// lone modifier is not typing. The window a key went to is the one with the focus when the
// key came. Asked on the main thread; does nothing off X11.
//
// The keys come from the process's reader of the user's input (X11UserInputReader), on a
// connection and a thread of its own: neither the Qt xcb platform's connection nor the main
// thread, nor the windows it draws, hear another program's typing. A key costs that thread
// one wake-up, its press: the focus is followed as it moves (the server tells the window
// losing it), and the modifiers held by the keyboard's state as XKB announces its changes,
// in order with the keys. Does nothing without XKB either.
//
// Before an answer, a mark sent through the reader's connection comes back to it behind
// every key the server saw until then; and a mark sent to ourselves through the Qt
// connection comes back behind the selection owners the server announced there (see
// X11SelectionTakenTimes), which Qt reads on a thread of its own and hands to the main
// thread later.
#pragma once

#include "foundation/Waiter.h"
#include "platform/linux/X11UserInputReader.h"

#include <QAbstractNativeEventFilter>
#include <QCoroTask>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace Velmo {

class X11TypingTimes final : public QAbstractNativeEventFilter, private X11UserInputReader::Listener {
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
    // Under the reader's lock, as is the state from `m_keysMarkWindow` on.
    void take(const xcb_generic_event_t *event) override;
    void keymapChanged() override;
    // Hears the changes of the modifiers the held keys set, or no longer.
    void selectModifierChanges(bool select);
    // Learns the focus anew, and watches the window that has it for the focus leaving.
    void followFocus();
    // The modifiers whose keys make a key a shortcut, from the modifier map.
    void readShortcutModifiers();
    void noteTextKey(std::uint32_t time);
    // Sends a mark through `connection` to `window`, which its maker hears, with `number`,
    // without flushing.
    static void sendMark(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type, std::uint32_t number);
    // Waits, bounded, for `back`.
    static QCoro::Task<> markCameBack(Waiter<void> back);

    // The Qt connection, for its mark.
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_markWindow = XCB_NONE;
    xcb_atom_t m_markAtom = XCB_NONE;
    std::uint32_t m_markSent = 0;
    Waiter<void> m_markBack;

    std::shared_ptr<X11UserInputReader> m_reader;
    xcb_window_t m_keysMarkWindow = XCB_NONE;
    std::uint32_t m_clientMask = 0;
    // The window with the focus, or 0 or 1 (None, PointerRoot): no program's.
    xcb_window_t m_focus = XCB_NONE;
    std::uint16_t m_shortcutModifiers = 0;
    // The modifiers the keys held down set now.
    std::uint16_t m_heldModifiers = 0;
    // By the X client's base id.
    std::map<std::uint32_t, std::uint32_t> m_lastTyped;
    std::uint32_t m_keysMarkSent = 0;
    Waiter<void> m_keysMarkBack;
};

} // namespace Velmo
