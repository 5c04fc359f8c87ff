/*
 * Keeps a local copy of the server's keyboard map so keycodes turn into keysyms without a request
 * per key. The constructor selects XKB notices where the extension exists, then reads the map and
 * the group in use. After that, only noteChange, fed events by the connection's owner, triggers
 * new reads. readMap fills m_firstLevels, each key's first-level symbol per group, from XKB or
 * else from the core map. It also remakes the core table used by firstSymbol and keycodesOf, and
 * shortcutSymbol combines the group with m_firstLevels.
 */
#include "platform/linux/X11Keymap.h"

#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit"; it is not used here.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace Velmo {

namespace {

// xcb replies are malloc'd, so freeing them through std::free ties their life to the scope.
template<class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Keysyms 0x01 to 0xff are the Latin-1 characters under their own codes; 'v' is 0x76.
bool isLatin(xcb_keysym_t keysym)
{
    return keysym != XCB_NO_SYMBOL && keysym <= 0xff;
}

} // namespace

X11Keymap::X11Keymap(xcb_connection_t *connection)
    : m_connection(connection)
{
    // With no connection every lookup gives XCB_NO_SYMBOL or no keycodes: the map stays empty and
    // m_core null.
    if (!m_connection)
        return;
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    // XKB requires UseExtension before its other requests; when it is refused, m_xkbEvent stays 0
    // and the core map is used instead.
    Reply<xcb_xkb_use_extension_reply_t> use(
        xkb && xkb->present ? xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr)
                            : nullptr,
        &std::free);
    if (use && use->supported) {
        // All XKB notices share this one event code; noteChange tells them apart by xkbType.
        m_xkbEvent = xkb->first_event;
        // Only these notices and details are touched: what the connection's other users
        // (Qt's keyboard) asked for stays.
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY
                                         | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS;
        constexpr std::uint16_t groupParts =
            XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
        // State notices come only when the group changes, new-keyboard notices only when the
        // keycodes do.
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = groupParts;
        details.stateDetails = groupParts;
        xcb_xkb_select_events_aux(m_connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, mapParts, mapParts, &details);
    }
    readMap();
    readGroup();
}

X11Keymap::~X11Keymap()
{
    if (m_core)
        xcb_key_symbols_free(m_core);
}

bool X11Keymap::noteChange(const xcb_generic_event_t *event)
{
    // The top bit marks events sent with SendEvent; masking it lets them count like the server's
    // own.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // A change of the pointer's button map leaves the keys as they were.
        if (reinterpret_cast<const xcb_mapping_notify_event_t *>(event)->request == XCB_MAPPING_POINTER)
            return false;
        readMap();
        return true;
    }
    if (m_xkbEvent == 0 || type != m_xkbEvent)
        return false;
    // Every XKB event tells its kind in the byte after the type.
    const std::uint8_t kind = reinterpret_cast<const xcb_xkb_map_notify_event_t *>(event)->xkbType;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) {
        readMap();
        // A new keyboard or map can change how many groups there are, so the group is read again
        // as well.
        readGroup();
        return true;
    }
    if (kind == XCB_XKB_STATE_NOTIFY) {
        // The notice carries the new group itself, so no round trip is needed.
        m_group = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event)->group;
        return false;
    }
    return false;
}

void X11Keymap::readMap()
{
    // Cleared first so a failed read leaves no stale symbols behind.
    m_firstLevels.clear();
    if (!m_connection)
        return;
    if (m_core)
        xcb_key_symbols_free(m_core);
    m_core = xcb_key_symbols_alloc(m_connection);
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    if (m_xkbEvent != 0) {
        // The whole part: every key's symbols, from the lowest keycode on.
        Reply<xcb_xkb_get_map_reply_t> map(
            xcb_xkb_get_map_reply(m_connection,
                                  xcb_xkb_get_map(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_SYMS, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                  nullptr),
            &std::free);
        if (map) {
            xcb_xkb_get_map_map_t parts{};
            // The reply's parts have variable length; unpacking needs its counts and present mask
            // to find the key symbols.
            xcb_xkb_get_map_map_unpack(xcb_xkb_get_map_map(map.get()), map->nTypes, map->nKeySyms, map->nKeyActions,
                                       map->totalActions, map->totalKeyBehaviors, map->virtualMods,
                                       map->totalKeyExplicit, map->totalModMapKeys, map->totalVModMapKeys,
                                       map->present, &parts);
            xcb_xkb_key_sym_map_iterator_t key = xcb_xkb_get_map_map_syms_rtrn_iterator(map.get(), &parts);
            // Both bounds stop a short reply from being read past its end; key i is keycode
            // firstKeySym + i.
            for (int i = 0; i < map->nKeySyms && key.rem > 0; ++i, xcb_xkb_key_sym_map_next(&key)) {
                // The low nibble counts the groups and width is the levels per group, so group g's
                // first level sits at g*width. For example, 2 groups of width 2 with syms
                // {Cyrillic_em, Cyrillic_EM, v, V} give levels {Cyrillic_em, v}.
                const unsigned groups = key.data->groupInfo & 0x0f;
                const unsigned width = key.data->width;
                const xcb_keysym_t *syms = xcb_xkb_key_sym_map_syms(key.data);
                const int symCount = xcb_xkb_key_sym_map_syms_length(key.data);
                std::vector<xcb_keysym_t> &levels = m_firstLevels[xcb_keycode_t(map->firstKeySym + i)];
                for (unsigned group = 0; group < groups && int(group * width) < symCount; ++group)
                    levels.push_back(syms[group * width]);
            }
            // A failed reply falls through to the core map below.
            return;
        }
    }
    // No XKB: the core map's columns are the first layout's levels, then the second's.
    for (int keycode = setup->min_keycode; keycode <= setup->max_keycode; ++keycode) {
        std::vector<xcb_keysym_t> &levels = m_firstLevels[xcb_keycode_t(keycode)];
        for (int column : {0, 2})
            levels.push_back(xcb_key_symbols_get_keysym(m_core, xcb_keycode_t(keycode), column));
    }
}

void X11Keymap::readGroup()
{
    // Without XKB the group stays 0.
    if (m_xkbEvent == 0)
        return;
    Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr),
        &std::free);
    if (state)
        m_group = state->group;
}

xcb_keysym_t X11Keymap::symbolAt(xcb_keycode_t keycode, unsigned group) const
{
    const auto key = m_firstLevels.find(keycode);
    if (key == m_firstLevels.end() || key->second.empty())
        return XCB_NO_SYMBOL;
    // A group the key does not have wraps around, as XKB does by default.
    return key->second[group % key->second.size()];
}

xcb_keysym_t X11Keymap::firstSymbol(xcb_keycode_t keycode) const
{
    return m_core ? xcb_key_symbols_get_keysym(m_core, keycode, 0) : xcb_keysym_t(XCB_NO_SYMBOL);
}

xcb_keysym_t X11Keymap::shortcutSymbol(xcb_keycode_t keycode) const
{
    // For example, with "ru,us" in group 0, V's key gives Cyrillic_em, which is neither Latin nor
    // in 0xff00 to 0xffff, so the loop below finds v.
    const xcb_keysym_t inUse = symbolAt(keycode, m_group);
    // The keys that type no character (0xff00 to 0xffff: Insert, the modifiers, the function
    // keys) are what they are.
    if (inUse == XCB_NO_SYMBOL || isLatin(inUse) || inUse >> 8 == 0xff)
        return inUse;
    const auto key = m_firstLevels.find(keycode);
    if (key != m_firstLevels.end()) {
        for (xcb_keysym_t other : key->second) {
            if (isLatin(other))
                return other;
        }
    }
    // The key has no Latin letter in any layout.
    return inUse;
}

std::vector<xcb_keycode_t> X11Keymap::keycodesOf(xcb_keysym_t keysym) const
{
    std::vector<xcb_keycode_t> keycodes;
    if (!m_core)
        return keycodes;
    // The list ends with 0 (XCB_NO_SYMBOL) and is null when no key gives the keysym; the loop
    // handles both.
    const std::unique_ptr<xcb_keycode_t, decltype(&std::free)> found(xcb_key_symbols_get_keycode(m_core, keysym),
                                                                     &std::free);
    for (const xcb_keycode_t *code = found.get(); code && *code != XCB_NO_SYMBOL; ++code)
        keycodes.push_back(*code);
    return keycodes;
}

} // namespace Velmo
