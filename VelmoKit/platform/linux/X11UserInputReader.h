// The user's keys and clicks as every program gets them, read once for this process: the
// raw input (XInput 2) from the root window, and the focus and keyboard notices that go
// with it, on an X connection and a thread of our own. Neither the Qt xcb platform's
// connection nor the main thread hears another program's input. Its listeners (see
// X11TypingTimes, X11UserActions) each hear every event it reads, so a key costs this
// process one wake-up, its press, however many of them listen.
//
// An X client has one selection of events for each window: the raw input selected on the
// root is what the listeners need now, all together, and a window's focus changes stay
// selected while any listener still wants them.
//
// The listeners' state is guarded by the reader's lock, which the reader holds while it
// hands out events; the requests they send on its connection are sent under it too. Events
// are taken off the connection under the lock alone, by the reader's thread or by a caller
// that must know them at once (`takeQueued()`, `catchUp()`), so each listener hears them
// once, in the order the server sent them, and none waits unread while the thread sleeps.
// Does nothing off X11 or without XInput 2 (`shared()` is none).
#pragma once

#include "platform/linux/X11Keymap.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Velmo {

class X11UserInputReader final {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Under the lock: one event read, which is not a change of the keymap.
        virtual void take(const xcb_generic_event_t *event) = 0;
        // Under the lock: the keyboard's map or the layout in use changed.
        virtual void keymapChanged() {}
        // Under the lock: the events read so far are all taken.
        virtual void caughtUp() {}
    };

    // The process's reader while anyone holds it: made on the first call, on the main
    // thread; none off X11 or without XInput 2.
    static std::shared_ptr<X11UserInputReader> shared();

    ~X11UserInputReader();
    X11UserInputReader(const X11UserInputReader &) = delete;
    X11UserInputReader &operator=(const X11UserInputReader &) = delete;

    // Guards the listeners' state and the calls below.
    std::mutex &mutex() { return m_mutex; }

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    std::uint8_t xinputOpcode() const { return m_xinputOpcode; }
    // The first XKB event's type; 0 without XKB.
    std::uint8_t xkbEvent() const { return m_xkbEvent; }
    // Under the lock.
    const X11Keymap &keymap() const { return *m_keymap; }

    // Under the lock. `listener` hears each event from now until it is removed, after
    // which nothing more reaches it.
    void add(Listener *listener);
    void remove(Listener *listener);
    // Under the lock: the raw input (XCB_INPUT_XI_EVENT_MASK_*) `listener` needs from now on.
    void hearRawInput(Listener *listener, std::uint32_t mask);
    // Under the lock: one more, or one fewer, listener wants `window`'s focus changes.
    void selectFocusChanges(xcb_window_t window, bool select);
    // Under the lock: sends what was asked, then hands out the events read meanwhile.
    void flush();
    // Under the lock: hands out the events already read. Within `take()`, the event taken
    // reaches the listeners that have yet to hear it first.
    void takeQueued();
    // Hands out every event the server sent before this call.
    void catchUp();

private:
    X11UserInputReader(xcb_connection_t *connection, int screenNumber);
    void read();
    void handOut(const xcb_generic_event_t *event);
    void selectRawInput();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::uint8_t m_xinputOpcode = 0;
    std::uint8_t m_xkbEvent = 0;
    int m_wake = -1;
    std::thread m_thread;

    std::mutex m_mutex;
    std::optional<X11Keymap> m_keymap;
    struct Entry {
        Listener *listener = nullptr;
        std::uint32_t rawInput = 0;
    };
    std::vector<Entry> m_listeners;
    std::uint32_t m_rawInputSelected = 0;
    // How many listeners want each window's focus changes.
    std::map<xcb_window_t, int> m_focusSelections;
    // The event being handed out, and the next listener to hear it.
    const xcb_generic_event_t *m_handing = nullptr;
    std::size_t m_nextListener = 0;
};

} // namespace Velmo
