#include "platform/linux/X11GlobalKeyMonitors.h"

#include "platform/linux/X11KeySymbols.h"

#include <QGuiApplication>

#include <xcb/xinput.h>

#include <cstdlib>

namespace Velmo {

X11GlobalKeyMonitors::X11GlobalKeyMonitors(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection))
{
}

X11GlobalKeyMonitors::~X11GlobalKeyMonitors()
{
    if (m_listener)
        stopListening();
}

std::optional<KeyMonitorToken> X11GlobalKeyMonitors::addMonitor(quint32 mask,
                                                                std::function<void(const KeyEvent &)> handler)
{
    if (!m_listener && !startListening())
        return std::nullopt;
    m_monitors.append({m_nextToken, mask, std::make_shared<std::function<void(const KeyEvent &)>>(std::move(handler))});
    return m_nextToken++;
}

void X11GlobalKeyMonitors::removeMonitor(KeyMonitorToken token)
{
    m_monitors.removeIf([token](const Monitor &monitor) { return monitor.token == token; });
    if (m_monitors.isEmpty() && m_listener)
        stopListening();
}



bool X11GlobalKeyMonitors::startListening()
{
    if (!m_connection || !m_connection->xinputOpcode())
        return false;
    // The modifiers already down when we start watching.
    m_modifiersDown.clear();
    xcb_connection_t *xcb = m_connection->xcb();
    if (auto *keymap = xcb_query_keymap_reply(xcb, xcb_query_keymap(xcb), nullptr)) {
        for (const auto &[key, keysym] : X11KeySymbols::table) {
            if (!modifierFlagOf(key))
                continue;
            for (xcb_keycode_t code : m_connection->keycodes(key)) {
                if (keymap->keys[code / 8] & (1 << (code % 8)))
                    m_modifiersDown.insert(key);
            }
        }
        std::free(keymap);
    }
    m_connection->retainRawKeyEvents();
    m_listener = m_connection->addListener([this](const xcb_generic_event_t *event) { handle(event); });
    m_connection->dispatchSoon();
    return true;
}

void X11GlobalKeyMonitors::stopListening()
{
    m_connection->removeListener(m_listener);
    m_listener = 0;
    m_connection->releaseRawKeyEvents();
}

quint32 X11GlobalKeyMonitors::flagsOfKeysDown() const
{
    quint32 flags = 0;
    for (PhysicalKey key : m_modifiersDown)
        flags |= modifierFlagOf(key);
    return flags;
}

void X11GlobalKeyMonitors::handle(const xcb_generic_event_t *event)
{
    std::optional<X11Connection::RawKey> raw = m_connection->rawKeyEvent(event);
    // While a grab of ours holds the keyboard (a hotkey held, its key repeating), the server
    // sends this connection the keys as core events instead of raw ones.
    const std::uint8_t type = event->response_type & 0x7f;
    if (!raw && (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE))
        raw = X11Connection::RawKey{reinterpret_cast<const xcb_key_press_event_t *>(event)->detail,
                                    type == XCB_KEY_PRESS};
    // Our own synthetic lifts of a held modifier are not the user's keys.
    if (!raw || m_connection->isSyntheticEcho())
        return;
    const bool down = raw->pressed;
    const PhysicalKey key = m_connection->physicalKey(raw->keycode);

    KeyEvent keyEvent{down ? KeyEvent::Kind::keyDown : KeyEvent::Kind::keyUp, key, 0};
    if (modifierFlagOf(key)) {
        // A press of a key already down (a repeat) or a second release changes nothing.
        if (down == m_modifiersDown.contains(key))
            return;
        if (down)
            m_modifiersDown.insert(key);
        else
            m_modifiersDown.remove(key);
        keyEvent.kind = KeyEvent::Kind::flagsChanged;
    }
    keyEvent.modifierFlags = flagsOfKeysDown();

    // Keys typed into our own windows are the local monitors' business.
    if (QGuiApplication::focusWindow())
        return;
    const auto monitors = m_monitors;
    for (const Monitor &monitor : monitors) {
        if (monitor.mask & maskOf(keyEvent.kind))
            (*monitor.handler)(keyEvent);
    }
}

} // namespace Velmo
