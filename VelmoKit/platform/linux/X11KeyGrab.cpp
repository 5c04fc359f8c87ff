#include "platform/linux/X11KeyGrab.h"

#include <algorithm>
#include <cstdlib>

namespace Velmo {

std::unique_ptr<X11KeyGrab> X11KeyGrab::grab(std::shared_ptr<X11Connection> connection,
                                             const std::vector<xcb_keycode_t> &keycodes,
                                             const std::vector<uint16_t> &modifierStates, Hold hold)
{
    std::vector<Grab> grabs;
    std::vector<xcb_void_cookie_t> checks;
    for (xcb_keycode_t keycode : keycodes) {
        for (uint16_t modifiers : modifierStates) {
            grabs.push_back({keycode, modifiers});
            if (const auto cookie = connection->retainGrab(keycode, modifiers))
                checks.push_back(*cookie);
        }
    }
    bool refused = grabs.empty();
    for (const xcb_void_cookie_t &cookie : checks) {
        if (xcb_generic_error_t *error = xcb_request_check(connection->xcb(), cookie)) {
            refused = true;
            std::free(error);
        }
    }
    connection->dispatchSoon();
    auto result = std::unique_ptr<X11KeyGrab>(new X11KeyGrab(std::move(connection), std::move(grabs), hold));
    if (refused)
        return nullptr; // gives back the grabs that were made
    return result;
}

X11KeyGrab::X11KeyGrab(std::shared_ptr<X11Connection> connection, std::vector<Grab> grabs, Hold hold)
    : m_connection(std::move(connection))
    , m_grabs(std::move(grabs))
    , m_readsRawRelease(hold == Hold::handBack && m_connection->xinputOpcode() != 0)
{
}

X11KeyGrab::~X11KeyGrab()
{
    for (const Grab &grab : m_grabs)
        m_connection->releaseGrab(grab.keycode, grab.modifiers);
    hearRawRelease(false);
}

// Other programs' keys come to this process only while our key is held: from its press,
// before the keyboard goes back, so its release comes either to our grab or as raw input.
void X11KeyGrab::hearRawRelease(bool hear)
{
    if (!m_readsRawRelease || hear == m_hearingRawRelease)
        return;
    m_hearingRawRelease = hear;
    if (hear)
        m_connection->retainRawKeyEvents();
    else
        m_connection->releaseRawKeyEvents();
}

X11KeyGrab::Change X11KeyGrab::follow(const xcb_generic_event_t *event)
{
    if (const xcb_key_press_event_t *key = grabbedKeyEvent(event)) {
        const bool press = (key->response_type & 0x7f) == XCB_KEY_PRESS;
        if (press && m_readsRawRelease) {
            hearRawRelease(true);
            xcb_ungrab_keyboard(m_connection->xcb(), XCB_CURRENT_TIME);
            xcb_flush(m_connection->xcb());
        }
        if (m_connection->isSyntheticEcho()) {
            hearRawRelease(m_held.has_value());
            return {};
        }
        if (press) {
            m_held = key->detail;
            ++m_presses;
            return {Change::Kind::pressed, key->state};
        }
        // Handed back, the raw release says it; unless a repeat took the keyboard again just
        // before the key came up, and the release came to us instead.
        if (m_held != key->detail)
            return {};
        return letGo(key->state);
    }
    const auto raw = m_readsRawRelease ? m_connection->rawKeyEvent(event) : std::nullopt;
    if (!raw || raw->pressed || m_held != raw->keycode || m_connection->isSyntheticEcho())
        return {};
    return letGo(0);
}

X11KeyGrab::Change X11KeyGrab::letGo(uint16_t state)
{
    m_held.reset();
    hearRawRelease(false);
    return {Change::Kind::released, state};
}

std::optional<quint64> X11KeyGrab::pressWithKeyUp()
{
    if (!m_held || m_connection->isAnyKeyDown({*m_held}))
        return std::nullopt;
    return m_presses;
}

X11KeyGrab::Change X11KeyGrab::endPressIfStillHeld(quint64 press)
{
    if (!m_held || press != m_presses)
        return {};
    return letGo(0);
}

bool X11KeyGrab::holds(xcb_keycode_t keycode) const
{
    return std::any_of(m_grabs.begin(), m_grabs.end(), [keycode](const Grab &grab) { return grab.keycode == keycode; });
}

const xcb_key_press_event_t *X11KeyGrab::grabbedKeyEvent(const xcb_generic_event_t *event) const
{
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return nullptr;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    return key->root == m_connection->root() && holds(key->detail) ? key : nullptr;
}

std::vector<uint16_t> withLockStates(const X11Connection &connection, uint16_t mask)
{
    const uint16_t numLock = connection.numLockMask();
    std::vector<uint16_t> states{mask, uint16_t(mask | XCB_MOD_MASK_LOCK)};
    if (numLock) {
        states.push_back(mask | numLock);
        states.push_back(mask | numLock | XCB_MOD_MASK_LOCK);
    }
    return states;
}

} // namespace Velmo
