// The keyboard's symbols as the X server maps them now, for knowing keys from raw keycodes
// as toolkits know them. A key's symbol is the one of the layout (XKB group) in use; where
// that is no Latin letter (a Russian layout's Cyrillic_em), a shortcut's letter is the first
// Latin one the key has in the user's other layouts, as GTK and Qt find Ctrl+V on the key
// that types "м" in a "ru,us" keyboard. Follows the map and the layout in use as they
// change (setxkbmap, a layout switcher): XKB's new-keyboard, map and state notices, and
// the core protocol's mapping notice for servers without XKB. Only reads: the connection's
// owner hands it each event. Used on the one thread that reads that connection's events.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct _XCBKeySymbols;

namespace Velmo {

class X11Keymap {
public:
    // Asks the server for the notices it needs on `connection` (adding to what others asked).
    explicit X11Keymap(xcb_connection_t *connection);
    ~X11Keymap();
    X11Keymap(const X11Keymap &) = delete;
    X11Keymap &operator=(const X11Keymap &) = delete;

    // Reads the map or the layout in use again where `event` says it changed; true then.
    bool noteChange(const xcb_generic_event_t *event);

    // The key's first symbol in the core map (its first level in the first layout): for keys
    // every layout keeps in place (the modifiers, Escape, Space, Insert).
    xcb_keysym_t firstSymbol(xcb_keycode_t keycode) const;
    // The key's symbol at its first level in the layout in use, or else the Latin letter it
    // has in another layout (see above): what a shortcut with Ctrl is known by.
    xcb_keysym_t shortcutSymbol(xcb_keycode_t keycode) const;
    // The keys that give `keysym` anywhere in the core map.
    std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t keysym) const;

private:
    void readMap();
    void readGroup();
    xcb_keysym_t symbolAt(xcb_keycode_t keycode, unsigned group) const;

    xcb_connection_t *m_connection = nullptr;
    // The core map, read when first asked after each change.
    _XCBKeySymbols *m_core = nullptr;
    std::uint8_t m_xkbEvent = 0;
    unsigned m_group = 0;
    // Each key's first-level symbol in each of its layouts.
    std::unordered_map<xcb_keycode_t, std::vector<xcb_keysym_t>> m_firstLevels;
};

} // namespace Velmo
