#include "platform/linux/X11Connection.h"

#include "foundation/AppLog.h"
#include "platform/linux/X11KeySymbols.h"
#include "platform/linux/X11SyntheticKeyEcho.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <xcb/xinput.h>
// xkb.h names a field "explicit"; it is not used here.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>

namespace Velmo {

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

QString keyAlreadyTakenReason()
{
    //% "Another application already uses this key as its shortcut."
    return qtTrId("hotkey.error.keyTaken");
}

std::shared_ptr<X11Connection> X11Connection::open(QString *failure)
{
    if (isWaylandSession()) {
        //% "The hotkey needs an X11 session. In a Wayland session an application sees keys only while its own window has focus."
        *failure = qtTrId("hotkey.error.wayland");
        return nullptr;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        //% "The hotkey needs an X11 session, and no X display is set."
        *failure = qtTrId("hotkey.error.noDisplay");
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        //% "The hotkey needs an X11 session, and the X display cannot be reached."
        *failure = qtTrId("hotkey.error.displayUnreachable");
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    std::shared_ptr<X11Connection> result(new X11Connection(connection, screens.data->root));
    return result;
}

X11Connection::X11Connection(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
    , m_keymap(connection)
{
    readLayout();
    enableDetectableAutoRepeat();
    queryXInput();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { dispatchPending(); });
}

X11Connection::~X11Connection()
{
    delete m_notifier;
    xcb_disconnect(m_connection);
}

// Which core modifier bits Alt, Super and Num Lock are on: the server's modifier mapping
// says which keycodes each bit belongs to.
void X11Connection::readLayout()
{
    auto mapping = reply(xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!mapping)
        return;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    auto maskHolding = [&](quint32 keysym) -> uint16_t {
        const std::vector<xcb_keycode_t> wanted = m_keymap.keycodesOf(keysym);
        uint16_t mask = 0;
        for (int bit = 0; bit < 8; ++bit) {
            for (int i = 0; i < perModifier; ++i) {
                for (xcb_keycode_t code : wanted) {
                    if (codes[bit * perModifier + i] == code && code != 0)
                        mask = uint16_t(1u << bit);
                }
            }
        }
        return mask;
    };
    m_optionMask = maskHolding(X11KeySymbols::keysymOf(PhysicalKey::leftAlt));
    m_commandMask = maskHolding(X11KeySymbols::keysymOf(PhysicalKey::leftSuper));
    m_numLockMask = maskHolding(0xff7f); // XK_Num_Lock
}

// A held key then repeats as key presses alone, without the release the server would
// otherwise send before each repeat (that release would end the press).
void X11Connection::enableDetectableAutoRepeat()
{
    auto use = reply(xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr));
    if (!use || !use->supported) {
        AppLog::error(LogCategory::Hotkey, QStringLiteral("The X server has no XKB: held keys may repeat as presses"));
        return;
    }
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    auto flags = reply(xcb_xkb_per_client_flags_reply(
        m_connection, xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    if (!flags || !(flags->value & flag))
        AppLog::error(LogCategory::Hotkey, QStringLiteral("The X server refused detectable auto-repeat"));
}

void X11Connection::queryXInput()
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return;
    auto version = reply(xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2),
                                                          nullptr));
    if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2)))
        m_xinputOpcode = extension->major_opcode;
}

std::vector<xcb_keycode_t> X11Connection::keycodes(PhysicalKey key) const
{
    std::vector<xcb_keycode_t> result;
    const quint32 keysym = X11KeySymbols::keysymOf(key);
    if (keysym == 0)
        return result;
    return m_keymap.keycodesOf(keysym);
}

PhysicalKey X11Connection::physicalKey(xcb_keycode_t keycode) const
{
    return X11KeySymbols::keyOf(m_keymap.firstSymbol(keycode));
}

uint16_t X11Connection::modifierMask(quint32 flag) const
{
    switch (flag) {
    case ModifierFlag::shift: return XCB_MOD_MASK_SHIFT;
    case ModifierFlag::control: return XCB_MOD_MASK_CONTROL;
    case ModifierFlag::option: return m_optionMask;
    case ModifierFlag::command: return m_commandMask;
    default: return 0;
    }
}

quint32 X11Connection::flagsFromState(uint16_t state) const
{
    quint32 flags = 0;
    for (quint32 flag : {ModifierFlag::shift, ModifierFlag::control, ModifierFlag::option, ModifierFlag::command}) {
        const uint16_t mask = modifierMask(flag);
        if (mask && (state & mask))
            flags |= flag;
    }
    return flags;
}

bool X11Connection::isAnyKeyDown(const std::vector<xcb_keycode_t> &keycodes) const
{
    auto keymap = reply(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return false;
    return std::any_of(keycodes.begin(), keycodes.end(),
                       [&](xcb_keycode_t code) { return keymap->keys[code / 8] & (1 << (code % 8)); });
}

std::optional<xcb_void_cookie_t> X11Connection::retainGrab(xcb_keycode_t keycode, uint16_t modifiers)
{
    if (m_grabCounts[{keycode, modifiers}]++ > 0)
        return std::nullopt;
    return xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
}

void X11Connection::releaseGrab(xcb_keycode_t keycode, uint16_t modifiers)
{
    auto count = m_grabCounts.find({keycode, modifiers});
    if (count == m_grabCounts.end())
        return;
    if (--*count == 0) {
        m_grabCounts.erase(count);
        // Ungrabbing a grab another client holds does nothing.
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        xcb_flush(m_connection);
    }
}

bool X11Connection::isEcho(const xcb_generic_event_t *event) const
{
    using X11SyntheticKeyEcho::Edge;
    if (const auto raw = rawKeyEvent(event))
        return X11SyntheticKeyEcho::absorb(raw->keycode, raw->pressed ? Edge::rawPress : Edge::rawRelease);
    const uint8_t type = event->response_type & 0x7f;
    const auto keycode = [event] { return reinterpret_cast<const xcb_key_press_event_t *>(event)->detail; };
    if (type == XCB_KEY_PRESS)
        return X11SyntheticKeyEcho::absorb(keycode(), Edge::corePress);
    // A release under a grab of ours: the server then keeps the raw release from us, and
    // this one stands in for it.
    if (type == XCB_KEY_RELEASE)
        return X11SyntheticKeyEcho::absorb(keycode(), Edge::rawRelease);
    return false;
}

void X11Connection::retainRawKeyEvents()
{
    if (m_rawKeyUsers++ == 0)
        selectRawKeyEvents(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
}

void X11Connection::releaseRawKeyEvents()
{
    if (m_rawKeyUsers > 0 && --m_rawKeyUsers == 0)
        selectRawKeyEvents(0);
}

void X11Connection::selectRawKeyEvents(uint32_t events)
{
    if (!m_xinputOpcode)
        return;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, events};
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
    xcb_flush(m_connection);
}

std::optional<X11Connection::RawKey> X11Connection::rawKeyEvent(const xcb_generic_event_t *event) const
{
    if (!m_xinputOpcode || (event->response_type & 0x7f) != XCB_GE_GENERIC)
        return std::nullopt;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_xinputOpcode)
        return std::nullopt;
    const bool pressed = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
    if (!pressed && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
        return std::nullopt;
    const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
    return RawKey{xcb_keycode_t(raw->detail), pressed};
}

int X11Connection::addListener(Listener listener)
{
    const int id = m_nextListenerId++;
    m_listeners.append({id, std::make_shared<Listener>(std::move(listener))});
    return id;
}

void X11Connection::removeListener(int id)
{
    m_listeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

void X11Connection::handBackKeyboard()
{
    if (m_xinputOpcode)
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
}

void X11Connection::dispatchSoon()
{
    QMetaObject::invokeMethod(m_notifier, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->dispatchPending();
    }, Qt::QueuedConnection);
}

void X11Connection::dispatchPending()
{
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        m_eventIsEcho = isEcho(event);
        // Another keyboard map: Alt and Super may be on other modifier bits.
        if (m_keymap.noteChange(event))
            readLayout();
        // Listeners may add or remove listeners (a handler that unregisters the hotkey).
        const auto listeners = m_listeners;
        for (const auto &entry : listeners) {
            if (m_listeners.contains(entry))
                (*entry.second)(event);
        }
        std::free(event);
    }
    m_eventIsEcho = false;
    m_dispatching = false;
    if (xcb_connection_has_error(m_connection)) {
        AppLog::error(LogCategory::Hotkey, QStringLiteral("The connection to the X server broke"));
        m_notifier->setEnabled(false);
    }
}

} // namespace Velmo
