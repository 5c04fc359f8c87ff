// One connection to the X server for the keyboard seams: opened once, read on the main
// thread through a socket notifier, its events handed to whoever listens. Knows the
// keyboard's layout (keysyms to keycodes, which modifier bit Alt and Super are on).
// Opening fails with a reason for the user when there is no X11 session, Wayland
// included: there an application sees keys only while its own window has focus.
#pragma once

#include "platform/KeyboardEvents.h"
#include "platform/linux/X11Keymap.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace Velmo {

class X11Connection final : public std::enable_shared_from_this<X11Connection> {
public:
    // Null with `failure` set when there is no X11 display to use.
    static std::shared_ptr<X11Connection> open(QString *failure);
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *xcb() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    // The keycodes that produce `key` on the current layout (none when the layout lacks it).
    std::vector<xcb_keycode_t> keycodes(PhysicalKey key) const;
    PhysicalKey physicalKey(xcb_keycode_t keycode) const;
    // The core modifier mask of a modifier flag (Alt and Super by the server's mapping).
    uint16_t modifierMask(quint32 flag) const;
    uint16_t numLockMask() const { return m_numLockMask; }
    // Our flags from a core event state.
    quint32 flagsFromState(uint16_t state) const;
    // Whether the server has any of `keycodes` down right now (a round trip; events read
    // meanwhile wait in xcb's queue, see dispatchPending()).
    bool isAnyKeyDown(const std::vector<xcb_keycode_t> &keycodes) const;
    // The first event of the XInput extension, 0 when the server lacks XInput 2.2.
    uint8_t xinputOpcode() const { return m_xinputOpcode; }

    // Passive grabs are counted here, so two owners of the same key on this connection
    // (a second hotkey service) share one grab; false when the server refused it.
    // Starts the grab unless this connection holds it already; the cookie to check then.
    std::optional<xcb_void_cookie_t> retainGrab(xcb_keycode_t keycode, uint16_t modifiers);
    void releaseGrab(xcb_keycode_t keycode, uint16_t modifiers);

    // Asks, without flushing, that a keyboard one of our passive grabs holds be given back:
    // one that the held key's auto-repeat took again, not yet read. Only with XInput, where
    // our grabs hand the keyboard back at each press anyway (raw events tell us of the
    // release); without it a grab keeps the keyboard to see the release.
    void handBackKeyboard();

    // Raw key events (XInput 2.2) of every keyboard, whatever has the focus or a grab;
    // counted, so that each user asks for them and gives them back. No-ops without XInput.
    void retainRawKeyEvents();
    void releaseRawKeyEvents();
    struct RawKey {
        xcb_keycode_t keycode;
        bool pressed;
    };
    // `event` as a raw key press or release; none for anything else.
    std::optional<RawKey> rawKeyEvent(const xcb_generic_event_t *event) const;
    // True while listeners are told of an event that our own synthetic keys caused (see
    // X11SyntheticKeyEcho): not the user's.
    bool isSyntheticEcho() const { return m_eventIsEcho; }

    using Listener = std::function<void(const xcb_generic_event_t *)>;
    int addListener(Listener listener);
    void removeListener(int id);
    // Reads what the server sent. Call after a request that waited for a reply: events
    // read meanwhile sit in xcb's queue, and the socket will not signal them again.
    void dispatchPending();
    // The same, from the event loop: for code that ran a request from inside a listener.
    void dispatchSoon();

private:
    X11Connection(xcb_connection_t *connection, xcb_window_t root);
    void readLayout();
    void enableDetectableAutoRepeat();
    void queryXInput();
    void selectRawKeyEvents(uint32_t events);
    // Whether `event` is an expected echo of our synthetic keys (consumes the expectation).
    bool isEcho(const xcb_generic_event_t *event) const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    X11Keymap m_keymap;
    QSocketNotifier *m_notifier = nullptr;
    uint16_t m_optionMask = 0;
    uint16_t m_commandMask = 0;
    uint16_t m_numLockMask = 0;
    uint8_t m_xinputOpcode = 0;
    int m_nextListenerId = 1;
    QList<std::pair<int, std::shared_ptr<Listener>>> m_listeners;
    bool m_dispatching = false;
    bool m_eventIsEcho = false;
    int m_rawKeyUsers = 0;
    QMap<QPair<xcb_keycode_t, uint16_t>, int> m_grabCounts;
};

// "Right Ctrl is taken" and the like, when the server refuses a grab.
QString keyAlreadyTakenReason();

} // namespace Velmo
