// Whether the user acts on the desktop while a paste is offered to one program: presses a
// key (the keys this program sends through XTest aside, see X11SyntheticKeyEcho) or a mouse
// button (the wheel aside), or the keyboard focus leaves the window that had it when the
// watch began. Heard on the Qt xcb platform's connection, the one the clipboard's requests
// come on: a key's raw event comes before any request that the key makes a program send, so
// the handler runs before such a request is answered. Main thread; does nothing off X11 or
// without XInput 2.
#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>

namespace Velmo {

class X11UserActions final : public QAbstractNativeEventFilter {
public:
    explicit X11UserActions(xcb_connection_t *connection);
    ~X11UserActions() override;
    X11UserActions(const X11UserActions &) = delete;
    X11UserActions &operator=(const X11UserActions &) = delete;

    // From now on until `stop()`, `acted` is called at once (inside the event's dispatch) on
    // each of the user's actions; `focusWindow` is the window whose losing the keyboard
    // focus is one.
    void watch(xcb_window_t focusWindow, std::function<void()> acted);
    void stop();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool isUsersKeyOrClick(const xcb_generic_event_t *event) const;
    bool isFocusLeaving(const xcb_generic_event_t *event) const;
    void selectFocusChanges(xcb_window_t window, bool select);

    xcb_connection_t *m_connection = nullptr;
    std::uint8_t m_xinputOpcode = 0;
    xcb_window_t m_focusWindow = XCB_NONE;
    std::function<void()> m_acted;
};

} // namespace Velmo
