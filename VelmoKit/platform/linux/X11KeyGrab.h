// Passive grabs of keys on the root window: while held, a press of a grabbed key with
// one of the grabbed modifier states goes to us alone, and so does every key event until
// that key is up. All or nothing: when the server refuses one grab (another client holds
// the key: BadAccess), the others are given back too. Destroying it ungrabs.
#pragma once

#include "platform/linux/X11Connection.h"

#include <memory>
#include <optional>
#include <vector>

namespace Velmo {

class X11KeyGrab final {
public:
    // How a held key keeps the keyboard. A grab keeps it until its key is up, and the
    // focused window reads that as losing the focus (its selection, fields and paste target
    // go with it). `handBack` returns the keyboard at the press and reads the release from
    // raw input; a key that repeats (Space) needs its owner to take the repeats meanwhile.
    // Without XInput the grab always stays and its own release counts.
    enum class Hold { handBack, keepGrab };
    // Null when the server refused any of the grabs.
    static std::unique_ptr<X11KeyGrab> grab(std::shared_ptr<X11Connection> connection,
                                            const std::vector<xcb_keycode_t> &keycodes,
                                            const std::vector<uint16_t> &modifierStates, Hold hold);
    ~X11KeyGrab();
    X11KeyGrab(const X11KeyGrab &) = delete;
    X11KeyGrab &operator=(const X11KeyGrab &) = delete;

    bool holds(xcb_keycode_t keycode) const;
    // `event` as a press or release of one of our grabbed keys; null for anything else.
    const xcb_key_press_event_t *grabbedKeyEvent(const xcb_generic_event_t *event) const;

    struct Change {
        enum class Kind { none, pressed, released } kind = Kind::none;
        uint16_t state = 0; // the core modifier state of a press
    };
    // What `event` means for the grabbed keys; our own synthetic lifts of a key mean nothing.
    Change follow(const xcb_generic_event_t *event);

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    X11KeyGrab(std::shared_ptr<X11Connection> connection, std::vector<Grab> grabs, Hold hold);

    std::shared_ptr<X11Connection> m_connection;
    std::vector<Grab> m_grabs;
    // Hands the keyboard back at the press and hears the release as raw input.
    const bool m_readsRawRelease;
    std::optional<xcb_keycode_t> m_held;
};

// The modifier states to grab for `mask` so that Caps Lock and Num Lock do not matter.
std::vector<uint16_t> withLockStates(const X11Connection &connection, uint16_t mask);

} // namespace Velmo
