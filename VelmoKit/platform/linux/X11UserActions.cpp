#include "platform/linux/X11UserActions.h"

#include "platform/linux/X11RawInputOnRoot.h"
#include "platform/linux/X11SyntheticKeyEcho.h"

#include <QCoreApplication>

#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace Velmo {

namespace {

constexpr xcb_keysym_t keysymV = 0x0076;
constexpr xcb_keysym_t keysymInsert = 0xff63;
constexpr xcb_keysym_t keysymMenu = 0xff67;
constexpr xcb_keysym_t keysymF10 = 0xffc7;

bool isControl(xcb_keysym_t keysym)
{
    return keysym == 0xffe3 || keysym == 0xffe4; // Control_L, Control_R
}

bool isShift(xcb_keysym_t keysym)
{
    return keysym == 0xffe1 || keysym == 0xffe2; // Shift_L, Shift_R
}

// Meta, Alt, Super, Hyper: with one of them down, a V or an Insert is another shortcut.
bool isOtherModifier(xcb_keysym_t keysym)
{
    return keysym >= 0xffe7 && keysym <= 0xffee;
}

// The pointer's buttons that click: left, right, back and forward (the middle one pastes);
// 4 to 7 are the wheel's turns, which only scroll.
bool clicks(std::uint32_t button)
{
    return button == 1 || button == 3 || button == 8 || button == 9;
}

constexpr std::uint32_t middleButton = 2;
constexpr std::uint32_t rightButton = 3;

void note(QSet<xcb_keycode_t> &down, xcb_keycode_t keycode, bool pressed)
{
    if (pressed)
        down.insert(keycode);
    else
        down.remove(keycode);
}

} // namespace

X11UserActions::X11UserActions(xcb_connection_t *connection)
    : m_connection(connection)
    , m_keymap(connection)
{
    if (!m_connection)
        return;
    const std::optional<std::uint8_t> xinput = xinputOpcode(m_connection);
    if (!xinput)
        return;
    m_xinputOpcode = *xinput;
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11UserActions::~X11UserActions()
{
    if (m_xinputOpcode == 0)
        return;
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        stop();
    }
}

void X11UserActions::watch(xcb_window_t focusWindow, std::function<void(Action)> acted)
{
    if (m_xinputOpcode == 0)
        return;
    // A watch moving to another window goes on hearing the input it heard.
    if (m_focusWindow != XCB_NONE)
        selectFocusChanges(std::exchange(m_focusWindow, XCB_NONE), false);
    if (!m_hearing)
        startHearing();
    m_acted = std::move(acted);
    m_focusWindow = focusWindow;
    selectFocusChanges(m_focusWindow, true);
}

void X11UserActions::stop()
{
    m_acted = nullptr;
    if (m_focusWindow != XCB_NONE)
        selectFocusChanges(std::exchange(m_focusWindow, XCB_NONE), false);
    if (m_hearing)
        stopHearing();
}

// Other programs' keys and clicks come to this process only while a watch needs them.
void X11UserActions::startHearing()
{
    m_hearing = true;
    X11SyntheticKeyEcho::addOwnPressListener();
    selectRawInputOnRoot(m_connection, true);
    // The modifiers the user holds already. Asked after the selection: the answer comes once
    // the server has it, so no key is missed between the two, and none of the keys we send
    // from now on.
    m_controlDown.clear();
    m_shiftDown.clear();
    m_otherModifiersDown.clear();
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr), &std::free);
    for (int keycode = 8; keymap && keycode < 256; ++keycode) {
        if (keymap->keys[keycode / 8] & (1 << (keycode % 8)))
            noteModifier(xcb_keycode_t(keycode), true);
    }
}

void X11UserActions::stopHearing()
{
    m_hearing = false;
    selectRawInputOnRoot(m_connection, false);
    xcb_flush(m_connection);
    X11SyntheticKeyEcho::removeOwnPressListener();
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
    const std::uint8_t type = event->response_type & 0x7f;
    // A new keyboard layout, or another one in use: Qt's keyboard hears of it too.
    if (m_keymap.noteChange(event))
        return false;
    // Our own keys are taken from the list as they come.
    std::optional<Action> action;
    if (isUsersPaste(event))
        action = Action::pasted;
    else if (isFocusLeaving(event))
        action = Action::focusLeft;
    // The focus changes of another program's window are no concern of Qt's; raw input is
    // for every listener.
    const bool watchedWindowsFocus = (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) && m_focusWindow != XCB_NONE
                                     && reinterpret_cast<const xcb_focus_in_event_t *>(event)->event == m_focusWindow;
    if (action && m_acted) {
        // The handler may end the watch, or move it to another window.
        const std::function<void(Action)> acted = m_acted;
        acted(*action);
    }
    return watchedWindowsFocus;
}

bool X11UserActions::isUsersPaste(const xcb_generic_event_t *event)
{
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_xinputOpcode)
        return false;
    const bool pressed = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
    if (pressed || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
        const auto keycode = xcb_keycode_t(raw->detail);
        // Every press of ours is consumed here, a modifier's too, and the modifiers are kept
        // as they are, whoever pressed them.
        const bool ours = pressed && X11SyntheticKeyEcho::absorbOwnPress(keycode, raw->time);
        noteModifier(keycode, pressed);
        if (!pressed)
            return false;
        const bool paste = !ours && isPasteKey(keycode);
        if (m_pressed)
            m_pressed({raw->time, ours, paste, !ours && isContextMenuKey(keycode)});
        return paste && m_acted;
    }
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS && m_acted) {
        const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
        const std::uint32_t button = raw->detail;
        if (button != middleButton && !clicks(button))
            return false;
        const bool paste = button == middleButton || landsInAMenu();
        if (m_pressed)
            m_pressed({raw->time, false, paste, button == rightButton && !paste});
        return paste;
    }
    return false;
}

void X11UserActions::noteModifier(xcb_keycode_t keycode, bool pressed)
{
    const xcb_keysym_t keysym = m_keymap.firstSymbol(keycode);
    if (isControl(keysym))
        note(m_controlDown, keycode, pressed);
    else if (isShift(keysym))
        note(m_shiftDown, keycode, pressed);
    else if (isOtherModifier(keysym))
        note(m_otherModifiersDown, keycode, pressed);
}

bool X11UserActions::isPasteKey(xcb_keycode_t keycode) const
{
    if (!m_otherModifiersDown.isEmpty())
        return false;
    const xcb_keysym_t keysym = m_keymap.shortcutSymbol(keycode);
    if (keysym == keysymV)
        return !m_controlDown.isEmpty();
    if (keysym == keysymInsert)
        return !m_shiftDown.isEmpty() && m_controlDown.isEmpty();
    return false;
}

// The keys that open the focused widget's context menu: the Menu key, which Qt takes with
// any modifiers, and Shift+F10, GTK's, the browsers' and LibreOffice's.
bool X11UserActions::isContextMenuKey(xcb_keycode_t keycode) const
{
    const xcb_keysym_t keysym = m_keymap.shortcutSymbol(keycode);
    if (keysym == keysymMenu)
        return true;
    return keysym == keysymF10 && !m_shiftDown.isEmpty() && m_controlDown.isEmpty() && m_otherModifiersDown.isEmpty();
}

// Menus, a context menu's Paste among them, are override-redirect windows on top of the
// others: a click there is one the pointer's top-level window under it tells.
bool X11UserActions::landsInAMenu() const
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, root), nullptr), &std::free);
    if (!pointer || pointer->child == XCB_NONE)
        return false;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, pointer->child), nullptr),
        &std::free);
    return attributes && attributes->override_redirect;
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
