// When the user last typed text into each program's windows, from the X server's raw key
// events (XInput 2) on the Qt xcb platform's connection. Text keys are those that write or
// erase text (letters, digits, space, Return, BackSpace...) pressed without Ctrl, Alt or
// Super: a shortcut, the hotkey or a lone modifier is not typing. The window a key went to
// is the one with the focus when the key came, asked for with each text key and read when
// needed. Main thread; does nothing off X11.
//
// Qt reads the connection on a thread of its own and hands its events to this thread
// later: before an answer, a mark sent to ourselves through the server comes back behind
// every key the server saw until then.
#pragma once

#include "foundation/Waiter.h"
#include "platform/linux/X11Keymap.h"

#include <QAbstractNativeEventFilter>
#include <QCoroTask>
#include <QSet>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

namespace Velmo {

class X11TypingTimes final : public QAbstractNativeEventFilter {
public:
    X11TypingTimes();
    ~X11TypingTimes() override;
    X11TypingTimes(const X11TypingTimes &) = delete;
    X11TypingTimes &operator=(const X11TypingTimes &) = delete;

    // How long the mark may take to come back; the answer then goes by the keys seen so far.
    static constexpr std::chrono::milliseconds markBound{200};

    // The server time of the last text key typed into a window of the program (X client)
    // that made `window`; none when none was since we started watching.
    QCoro::Task<std::optional<std::uint32_t>> lastTypedInto(xcb_window_t window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void noteTextKey(std::uint32_t time);
    // Files the key whose focus was asked for last under the program that had the focus.
    void fileAskedKey();

    // Sends a mark to ourselves; `m_markBack` is resumed when it comes back.
    void sendMark();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_markWindow = XCB_NONE;
    xcb_atom_t m_markAtom = XCB_NONE;
    std::uint32_t m_markSent = 0;
    Waiter<void> m_markBack;
    std::uint8_t m_xinputOpcode = 0;
    std::uint32_t m_clientMask = 0;
    std::optional<X11Keymap> m_keymap;
    QSet<xcb_keycode_t> m_shortcutModifiersDown;
    struct AskedKey {
        std::uint32_t time;
        xcb_get_input_focus_cookie_t focus;
    };
    std::optional<AskedKey> m_asked;
    // By the X client's base id.
    std::map<std::uint32_t, std::uint32_t> m_lastTyped;
};

} // namespace Velmo
