#include "platform/linux/X11UserActions.h"

#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11SyntheticKeyEcho.h"

#include <xcb/xinput.h>

#include <cstdlib>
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

X11UserActions::X11UserActions()
{
    if (!qtXcbConnection())
        return;
    m_reader = X11UserInputReader::shared();
    if (!m_reader)
        return;
    const std::lock_guard lock(m_reader->mutex());
    m_reader->add(this);
}

X11UserActions::~X11UserActions()
{
    if (!m_reader)
        return;
    stop();
    const std::lock_guard lock(m_reader->mutex());
    m_reader->remove(this);
    m_reader->flush();
}

void X11UserActions::caughtUp()
{
    if (std::exchange(m_tellNow, false) && !std::exchange(m_deliveryPosted, true))
        QMetaObject::invokeMethod(&m_mainThread, [this] { deliver(); }, Qt::QueuedConnection);
}

void X11UserActions::catchUp()
{
    if (!m_reader)
        return;
    m_reader->catchUp();
    deliver();
}

void X11UserActions::deliver()
{
    std::vector<Heard> heard;
    {
        const std::lock_guard lock(m_reader->mutex());
        heard = std::exchange(m_heard, {});
        m_deliveryPosted = false;
        m_tellNow = false;
    }
    for (const Heard &each : heard) {
        // A handler may end the watch, or move it to another window.
        if (m_focusWindow == XCB_NONE)
            return;
        std::optional<Action> action;
        switch (each.kind) {
        case Heard::Kind::press:
            if (m_pressed)
                m_pressed(each.press);
            if (each.press.paste)
                action = Action::pasted;
            break;
        case Heard::Kind::focusLeft:
            action = Action::focusLeft;
            break;
        }
        if (action && m_acted) {
            const std::function<void(Action)> acted = m_acted;
            acted(*action);
        }
    }
}

void X11UserActions::watch(xcb_window_t focusWindow, std::function<void(Action)> acted)
{
    if (!m_reader)
        return;
    const std::lock_guard lock(m_reader->mutex());
    // A watch moving to another window goes on hearing the input it heard.
    if (m_focusWindow != XCB_NONE)
        m_reader->selectFocusChanges(std::exchange(m_focusWindow, XCB_NONE), false);
    if (!m_hearing)
        startHearing();
    m_acted = std::move(acted);
    m_focusWindow = focusWindow;
    m_heardWindow = focusWindow;
    m_inPlainRun = false;
    m_reader->selectFocusChanges(m_focusWindow, true);
    m_reader->flush();
}

void X11UserActions::stop()
{
    m_acted = nullptr;
    if (!m_reader)
        return;
    const std::lock_guard lock(m_reader->mutex());
    if (m_focusWindow != XCB_NONE)
        m_reader->selectFocusChanges(std::exchange(m_focusWindow, XCB_NONE), false);
    m_heardWindow = XCB_NONE;
    m_heard.clear();
    if (m_hearing)
        stopHearing();
    m_reader->flush();
}

// Other programs' keys and clicks come to this process only while a watch needs them.
void X11UserActions::startHearing()
{
    m_hearing = true;
    X11SyntheticKeyEcho::addOwnPressListener();
    hearReleases(false);
    // The user may hold a modifier already.
    if (anyModifierDown())
        hearReleases(true);
}

// A key's release matters only for a modifier held: the keys are heard released only while
// one is, so that typing wakes the reader once a key.
void X11UserActions::hearReleases(bool releases)
{
    m_hearingReleases = releases;
    const std::uint32_t presses = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    m_reader->hearRawInput(this, releases ? presses | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE : presses);
    // The modifiers held, asked after the selection: no release is missed between the two.
    xcb_connection_t *connection = m_reader->connection();
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    // The events the server sent before its answer are read by now: each press among them
    // is told with the modifiers as they were then; after them, they are as it answers.
    m_askingHeld = true;
    m_reader->takeQueued();
    m_askingHeld = false;
    m_controlDown.clear();
    m_shiftDown.clear();
    m_otherModifiersDown.clear();
    for (int keycode = 8; keymap && keycode < 256; ++keycode) {
        if (keymap->keys[keycode / 8] & (1 << (keycode % 8)))
            noteModifier(xcb_keycode_t(keycode), true);
    }
}

bool X11UserActions::anyModifierDown() const
{
    return !m_controlDown.isEmpty() || !m_shiftDown.isEmpty() || !m_otherModifiersDown.isEmpty();
}

void X11UserActions::stopHearing()
{
    m_hearing = false;
    m_reader->hearRawInput(this, 0);
    X11SyntheticKeyEcho::removeOwnPressListener();
}

void X11UserActions::take(const xcb_generic_event_t *event)
{
    if (!m_hearing)
        return;
    const std::uint8_t type = event->response_type & 0x7f;
    const std::size_t before = m_heard.size();
    if (type == XCB_GE_GENERIC) {
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if (generic->extension != m_reader->xinputOpcode())
            return;
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
            takeRawKey(xcb_keycode_t(raw->detail), raw->time, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
        } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
            takeRawButton(raw->detail, raw->time);
        }
    } else if (isFocusLeaving(event)) {
        noteHeard({Heard::Kind::focusLeft, {}});
    }
    // A press waits for `catchUp()` unless it pastes.
    if (m_heard.size() != before && (m_heard.back().kind != Heard::Kind::press || m_heard.back().press.paste))
        m_tellNow = true;
}

void X11UserActions::takeRawKey(xcb_keycode_t keycode, std::uint32_t time, bool pressed)
{
    // Every press of ours is consumed here, a modifier's too, and the modifiers are kept as
    // they are, whoever pressed them.
    const bool ours = pressed && X11SyntheticKeyEcho::absorbOwnPress(keycode, time);
    noteModifier(keycode, pressed);
    if (pressed)
        noteHeard({Heard::Kind::press, {time, ours, !ours && isPasteKey(keycode), !ours && isContextMenuKey(keycode)}});
    // What the server says is held may have changed meanwhile.
    for (int asked = 0; !m_askingHeld && asked < 3 && anyModifierDown() != m_hearingReleases; ++asked)
        hearReleases(!m_hearingReleases);
}

void X11UserActions::takeRawButton(std::uint32_t button, std::uint32_t time)
{
    if (button != middleButton && !clicks(button))
        return;
    const bool paste = button == middleButton || landsInAMenu();
    noteHeard({Heard::Kind::press, {time, false, paste, button == rightButton && !paste}});
}

void X11UserActions::noteHeard(const Heard &heard)
{
    const bool plain =
        heard.kind == Heard::Kind::press && !heard.press.ours && !heard.press.paste && !heard.press.opensAMenu;
    if (plain && m_inPlainRun)
        return;
    m_inPlainRun = plain;
    m_heard.push_back(heard);
}

void X11UserActions::noteModifier(xcb_keycode_t keycode, bool pressed)
{
    const xcb_keysym_t keysym = m_reader->keymap().firstSymbol(keycode);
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
    const xcb_keysym_t keysym = m_reader->keymap().shortcutSymbol(keycode);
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
    const xcb_keysym_t keysym = m_reader->keymap().shortcutSymbol(keycode);
    if (keysym == keysymMenu)
        return true;
    return keysym == keysymF10 && !m_shiftDown.isEmpty() && m_controlDown.isEmpty() && m_otherModifiersDown.isEmpty();
}

// Menus, a context menu's Paste among them, are override-redirect windows on top of the
// others: a click there is one the pointer's top-level window under it tells.
bool X11UserActions::landsInAMenu() const
{
    xcb_connection_t *connection = m_reader->connection();
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_reader->root()), nullptr), &std::free);
    if (!pointer || pointer->child == XCB_NONE)
        return false;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, pointer->child), nullptr),
        &std::free);
    return attributes && attributes->override_redirect;
}

bool X11UserActions::isFocusLeaving(const xcb_generic_event_t *event) const
{
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT || m_heardWindow == XCB_NONE)
        return false;
    const auto *focus = reinterpret_cast<const xcb_focus_out_event_t *>(event);
    if (focus->event != m_heardWindow)
        return false;
    // A grab (a shortcut tool's, our hotkey's) takes the keyboard for a moment without
    // moving the focus; within the window, the focus has not left the program.
    const bool moved = focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
    return moved && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->detail != XCB_NOTIFY_DETAIL_POINTER;
}

} // namespace Velmo
