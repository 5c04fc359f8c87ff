#include "platform/linux/X11HotKeyRegistrar.h"

#include "platform/linux/X11KeyGrab.h"

#include <algorithm>
#include <utility>

namespace Velmo {

namespace {

// The key with every other mix of Shift, Ctrl, Alt and Super (and the lock states): while
// the hot key is held, its repeats come to us whatever the user does with the modifiers
// (lets go of the modifier first, adds Shift to change the language), so none of them
// types into the focused window.
std::vector<uint16_t> otherModifierStates(const X11Connection &connection, uint16_t hotKeyModifier)
{
    std::vector<uint16_t> masks;
    for (quint32 flag : {ModifierFlag::shift, ModifierFlag::control, ModifierFlag::option, ModifierFlag::command}) {
        if (const uint16_t mask = connection.modifierMask(flag))
            masks.push_back(mask);
    }
    std::vector<uint16_t> states;
    for (unsigned mix = 0; mix < (1u << masks.size()); ++mix) {
        uint16_t combined = 0;
        for (size_t bit = 0; bit < masks.size(); ++bit) {
            if (mix & (1u << bit))
                combined |= masks[bit];
        }
        if (combined == hotKeyModifier)
            continue;
        for (uint16_t state : withLockStates(connection, combined)) {
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        }
    }
    return states;
}

// A hot key hands the keyboard back at its press, so the focused window keeps its focus and
// gets every other key (Esc, Shift, the copy probe's Ctrl+C) while the user holds it; the
// release is read from raw input. The key's repeats are taken by the extra grabs made for
// the hold.
class X11HotKey final : public HotKeyRegistration {
public:
    X11HotKey(std::shared_ptr<X11Connection> connection, std::unique_ptr<X11KeyGrab> grab,
              std::vector<xcb_keycode_t> keycodes, uint16_t modifier, std::function<void()> onPress,
              std::function<void()> onRelease)
        : m_connection(std::move(connection))
        , m_grab(std::move(grab))
        , m_keycodes(std::move(keycodes))
        , m_repeatStates(otherModifierStates(*m_connection, modifier))
        , m_onPress(std::move(onPress))
        , m_onRelease(std::move(onRelease))
    {
        m_listener = m_connection->addListener([this](const xcb_generic_event_t *event) { handle(event); });
    }
    ~X11HotKey() override
    {
        m_connection->removeListener(m_listener);
        releaseRepeats();
    }

private:
    void handle(const xcb_generic_event_t *event)
    {
        const X11KeyGrab::Change change = m_grab->follow(event);
        if (change.kind == X11KeyGrab::Change::Kind::none)
            return;
        if (change.kind == X11KeyGrab::Change::Kind::pressed)
            takeRepeats();
        else
            releaseRepeats();
        // Repeats of the held key are further presses; the owner's latch ignores them. The
        // handler may drop this registration, so it runs from a copy.
        const auto handler = change.kind == X11KeyGrab::Change::Kind::pressed ? m_onPress : m_onRelease;
        handler();
    }

    void takeRepeats()
    {
        if (m_repeatsTaken)
            return;
        m_repeatsTaken = true;
        // A combination another client has as its shortcut stays that client's; the grabs
        // the server grants are enough.
        for (xcb_keycode_t keycode : m_keycodes) {
            for (uint16_t state : m_repeatStates) {
                if (const auto cookie = m_connection->retainGrab(keycode, state))
                    xcb_discard_reply(m_connection->xcb(), cookie->sequence);
            }
        }
        xcb_flush(m_connection->xcb());
    }
    void releaseRepeats()
    {
        if (!std::exchange(m_repeatsTaken, false))
            return;
        for (xcb_keycode_t keycode : m_keycodes) {
            for (uint16_t state : m_repeatStates)
                m_connection->releaseGrab(keycode, state);
        }
    }

    std::shared_ptr<X11Connection> m_connection;
    std::unique_ptr<X11KeyGrab> m_grab;
    std::vector<xcb_keycode_t> m_keycodes;
    std::vector<uint16_t> m_repeatStates;
    std::function<void()> m_onPress;
    std::function<void()> m_onRelease;
    int m_listener = 0;
    bool m_repeatsTaken = false;
};

} // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar(std::shared_ptr<X11Connection> connection, QString unavailableReason)
    : m_connection(std::move(connection))
    , m_unavailableReason(std::move(unavailableReason))
{
}

std::unique_ptr<HotKeyRegistration> X11HotKeyRegistrar::registerHotKey(PhysicalKey key, quint32 modifierFlag,
                                                                        std::function<void()> onPress,
                                                                        std::function<void()> onRelease)
{
    if (!m_connection) {
        m_failureReason = m_unavailableReason;
        return nullptr;
    }
    const auto keycodes = m_connection->keycodes(key);
    const uint16_t modifier = m_connection->modifierMask(modifierFlag);
    if (keycodes.empty() || !modifier) {
        m_failureReason = qtTrId("hotkey.error.keyMissing");
        return nullptr;
    }
    auto grab = X11KeyGrab::grab(m_connection, keycodes, withLockStates(*m_connection, modifier),
                                 X11KeyGrab::Hold::handBack);
    if (!grab) {
        m_failureReason = keyAlreadyTakenReason();
        return nullptr;
    }
    return std::make_unique<X11HotKey>(m_connection, std::move(grab), keycodes, modifier, std::move(onPress),
                                       std::move(onRelease));
}

} // namespace Velmo
