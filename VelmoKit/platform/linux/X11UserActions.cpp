#include "platform/linux/X11UserActions.h"

#include "platform/linux/X11RawInputOnRoot.h"
#include "platform/linux/X11SyntheticKeyEcho.h"

#include <QCoreApplication>

#include <xcb/xinput.h>

#include <utility>

namespace Velmo {

namespace {

// The pointer's buttons that click: left, middle, right, back and forward; 4 to 7 are the
// wheel's turns, which only scroll.
bool clicks(std::uint32_t button)
{
    return (button >= 1 && button <= 3) || button == 8 || button == 9;
}

} // namespace

X11UserActions::X11UserActions(xcb_connection_t *connection)
    : m_connection(connection)
{
    if (!m_connection)
        return;
    const std::optional<std::uint8_t> xinput = selectRawInputOnRoot(m_connection);
    if (!xinput)
        return;
    m_xinputOpcode = *xinput;
    xcb_flush(m_connection);
    X11SyntheticKeyEcho::addOwnPressListener();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11UserActions::~X11UserActions()
{
    if (m_xinputOpcode == 0)
        return;
    X11SyntheticKeyEcho::removeOwnPressListener();
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        stop();
    }
}

void X11UserActions::watch(xcb_window_t focusWindow, std::function<void()> acted)
{
    stop();
    if (m_xinputOpcode == 0)
        return;
    m_acted = std::move(acted);
    m_focusWindow = focusWindow;
    selectFocusChanges(m_focusWindow, true);
}

void X11UserActions::stop()
{
    m_acted = nullptr;
    if (m_focusWindow != XCB_NONE)
        selectFocusChanges(std::exchange(m_focusWindow, XCB_NONE), false);
}

void X11UserActions::selectFocusChanges(xcb_window_t window, bool select)
{
    // Another program's window: it may be gone already, and the error is nobody's concern.
    const std::uint32_t events = select ? XCB_EVENT_MASK_FOCUS_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_discard_reply(m_connection,
                      xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &events).sequence);
    xcb_flush(m_connection);
}

bool X11UserActions::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Our own keys are taken from the list as they come, watched or not.
    const bool acted = isUsersKeyOrClick(event) || isFocusLeaving(event);
    if (acted && m_acted) {
        // The handler may end the watch.
        const std::function<void()> acted = m_acted;
        acted();
    }
    // The focus changes of another program's window are no concern of Qt's; raw input is
    // for every listener.
    const std::uint8_t type = event->response_type & 0x7f;
    return (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) && m_focusWindow != XCB_NONE
           && reinterpret_cast<const xcb_focus_in_event_t *>(event)->event == m_focusWindow;
}

bool X11UserActions::isUsersKeyOrClick(const xcb_generic_event_t *event) const
{
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_xinputOpcode)
        return false;
    if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
        return !X11SyntheticKeyEcho::absorbOwnPress(xcb_keycode_t(raw->detail), raw->time);
    }
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
        return clicks(reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event)->detail);
    return false;
}

bool X11UserActions::isFocusLeaving(const xcb_generic_event_t *event) const
{
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT || m_focusWindow == XCB_NONE)
        return false;
    const auto *focus = reinterpret_cast<const xcb_focus_out_event_t *>(event);
    if (focus->event != m_focusWindow)
        return false;
    // A grab (a shortcut tool's, our hotkey's) takes the keyboard for a moment without
    // moving the focus; within the window, the focus has not left the program.
    const bool moved = focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
    return moved && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->detail != XCB_NOTIFY_DETAIL_POINTER;
}

} // namespace Velmo
