// What the user does on the desktop while a paste is offered to one program, of what ends
// the offer: a paste (Ctrl+V, Ctrl+Shift+V or Shift+Insert, the keys this program sends
// through XTest aside, see X11SyntheticKeyEcho; a middle click; a click in a menu, which
// on X11 is a click landing in an override-redirect window, as every toolkit's popup menus
// are), or the keyboard focus leaving the watched window. Other keys and clicks are not
// told: typing on does not take a paste still on its way. Heard on the Qt xcb platform's
// connection, the one the clipboard's requests come on: a key's raw event comes before any
// request that the key makes a program send, so the handler runs before such a request is
// answered. The keys and clicks are heard only while a watch runs. Main thread; does nothing
// off X11 or without XInput 2.
#pragma once

#include "platform/Clipboard.h"
#include "platform/linux/X11Keymap.h"

#include <QAbstractNativeEventFilter>
#include <QSet>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Velmo {

class X11UserActions final : public QAbstractNativeEventFilter {
public:
    using Action = Clipboard::UserAction;

    explicit X11UserActions(xcb_connection_t *connection);
    ~X11UserActions() override;
    X11UserActions(const X11UserActions &) = delete;
    X11UserActions &operator=(const X11UserActions &) = delete;

    // A press of a key or a button (not a wheel's turn), at its server time: this program's
    // own synthetic key, or the user's, which may paste, or open a context menu (a right
    // click outside a menu, the Menu key, Shift+F10).
    struct Press {
        std::uint32_t time = 0;
        bool ours = false;
        bool paste = false;
        bool opensAMenu = false;
    };
    // Told of every key press and click while a watch runs, as they come: before any
    // request they make a program send. An empty function removes it.
    void setPressObserver(std::function<void(const Press &)> observer) { m_pressed = std::move(observer); }

    // From now on until `stop()`, `acted` is called at once (inside the event's dispatch) on
    // each of the user's pastes, and when the keyboard focus leaves `focusWindow`.
    void watch(xcb_window_t focusWindow, std::function<void(Action)> acted);
    void stop();
    xcb_window_t watchedWindow() const { return m_focusWindow; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void startHearing();
    void stopHearing();
    // Whether the raw input event is one of the user's pastes; keeps the modifiers down.
    bool isUsersPaste(const xcb_generic_event_t *event);
    void noteModifier(xcb_keycode_t keycode, bool pressed);
    bool isPasteKey(xcb_keycode_t keycode) const;
    bool isContextMenuKey(xcb_keycode_t keycode) const;
    bool landsInAMenu() const;
    bool isFocusLeaving(const xcb_generic_event_t *event) const;
    void selectFocusChanges(xcb_window_t window, bool select);

    xcb_connection_t *m_connection = nullptr;
    std::uint8_t m_xinputOpcode = 0;
    X11Keymap m_keymap;
    // The modifier keys down, by keycode: Control, Shift, and the others (Alt, Super...),
    // which make a V or an Insert some other shortcut.
    QSet<xcb_keycode_t> m_controlDown;
    QSet<xcb_keycode_t> m_shiftDown;
    QSet<xcb_keycode_t> m_otherModifiersDown;
    xcb_window_t m_focusWindow = XCB_NONE;
    bool m_hearing = false;
    std::function<void(Action)> m_acted;
    std::function<void(const Press &)> m_pressed;
};

} // namespace Velmo
