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
    // raw input; a key that repeats (Space) needs its owner to take the repeats meanwhile. A
    // press read late (our main thread was busy) may find its key released while the grab
    // still held the keyboard: that release comes as a core event and the raw one never
    // does, so either counts. Without XInput the grab always stays and its own release
    // counts.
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

    // After a press: asks the server (a round trip) whether the held key is still down.
    // When it is up, the number of that press; its release then either sits among the
    // events read meanwhile, or went where we never see it, and endPressIfStillHeld()
    // ends it once those events have had their turn.
    std::optional<quint64> pressWithKeyUp();
    // The release of press `press` when no event ended it meanwhile; none otherwise.
    Change endPressIfStillHeld(quint64 press);

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    X11KeyGrab(std::shared_ptr<X11Connection> connection, std::vector<Grab> grabs, Hold hold);
    void hearRawRelease(bool hear);
    Change letGo(uint16_t state);

    std::shared_ptr<X11Connection> m_connection;
    std::vector<Grab> m_grabs;
    // Hands the keyboard back at the press and hears the release as raw input.
    const bool m_readsRawRelease;
    bool m_hearingRawRelease = false;
    std::optional<xcb_keycode_t> m_held;
    quint64 m_presses = 0;
};

// The modifier states to grab for `mask` so that Caps Lock and Num Lock do not matter.
std::vector<uint16_t> withLockStates(const X11Connection &connection, uint16_t mask);

} // namespace Velmo
