// Passive grabs of keys on the root window: while held, a press of a grabbed key with
// one of the grabbed modifier states goes to us alone, and so does every key event until
// that key is up. All or nothing: when the server refuses one grab (another client holds
// the key: BadAccess), the others are given back too. Destroying it ungrabs.
#pragma once

#include "platform/linux/X11Connection.h"

#include <memory>
#include <vector>

namespace Velmo {

class X11KeyGrab final {
public:
    // Null when the server refused any of the grabs.
    static std::unique_ptr<X11KeyGrab> grab(std::shared_ptr<X11Connection> connection,
                                            const std::vector<xcb_keycode_t> &keycodes,
                                            const std::vector<uint16_t> &modifierStates);
    ~X11KeyGrab();
    X11KeyGrab(const X11KeyGrab &) = delete;
    X11KeyGrab &operator=(const X11KeyGrab &) = delete;

    bool holds(xcb_keycode_t keycode) const;
    // `event` as a press or release of one of our grabbed keys; null for anything else.
    const xcb_key_press_event_t *grabbedKeyEvent(const xcb_generic_event_t *event) const;

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    X11KeyGrab(std::shared_ptr<X11Connection> connection, std::vector<Grab> grabs);

    std::shared_ptr<X11Connection> m_connection;
    std::vector<Grab> m_grabs;
};

// The modifier states to grab for `mask` so that Caps Lock and Num Lock do not matter.
std::vector<uint16_t> withLockStates(const X11Connection &connection, uint16_t mask);

} // namespace Velmo
