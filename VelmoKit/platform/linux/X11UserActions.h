// What the user does on the desktop while a paste is offered to one program, of what ends
// the offer: a paste (Ctrl+V, Ctrl+Shift+V or Shift+Insert, the keys this program sends
// through XTest aside, see X11SyntheticKeyEcho; a middle click; a click in a menu, which
// on X11 is a click landing in an override-redirect window, as every toolkit's popup menus
// are), or the keyboard focus leaving the watched window. Other keys and clicks are not
// told: typing on does not take a paste still on its way.
//
// The keys and clicks are heard only while a watch runs, from the process's reader of the
// user's input (X11UserInputReader), on its thread and X connection: the user typing
// elsewhere wakes that thread alone, once a key, as it does with no watch (a key's release
// is heard only while a modifier is held). The main thread hears at once only of what it
// acts on (a paste, the focus leaving); the other presses wait until `catchUp()`, called
// before a request for the clipboard is judged: a key's raw event comes before any request
// that the key makes a program send, so a round trip on the reader's connection brings
// every press made before that request. A run of presses that neither paste nor open a menu is told
// once, by its first: a read after it belongs to the run whichever press of it the read
// names. Does nothing off X11 or without XInput 2. The calls are the main thread's; the
// handlers run there.
#pragma once

#include "platform/Clipboard.h"
#include "platform/linux/X11UserInputReader.h"

#include <QObject>
#include <QSet>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Velmo {

class X11UserActions final : private X11UserInputReader::Listener {
public:
    using Action = Clipboard::UserAction;

    X11UserActions();
    ~X11UserActions() override;
    X11UserActions(const X11UserActions &) = delete;
    X11UserActions &operator=(const X11UserActions &) = delete;

    // A press of a key or a button (not a wheel's turn), at its server time: this program's
    // own synthetic key, or the user's, which may paste, or open a context menu (a right
    // click outside a menu, the Menu key, Shift+F10).
    struct Press {
        std::uint32_t time = 0;
        bool ours = false;
        bool paste = false;
        bool opensAMenu = false;
    };
    // Told of the key presses and clicks while a watch runs, in order, each before the
    // action it makes and before any request it makes a program send is judged (see
    // above). An empty function removes it.
    void setPressObserver(std::function<void(const Press &)> observer) { m_pressed = std::move(observer); }

    // From now on until `stop()`, `acted` is called on each of the user's pastes, and when
    // the keyboard focus leaves `focusWindow`.
    void watch(xcb_window_t focusWindow, std::function<void(Action)> acted);
    void stop();
    xcb_window_t watchedWindow() const { return m_focusWindow; }
    // Tells now what the watch has heard up to the last event the X server sent before
    // this call.
    void catchUp();

private:
    // What the thread heard, for the main thread.
    struct Heard {
        enum class Kind { press, focusLeft } kind = Kind::press;
        Press press;
    };

    // Under the reader's lock.
    void take(const xcb_generic_event_t *event) override;
    void caughtUp() override;
    void takeRawKey(xcb_keycode_t keycode, std::uint32_t time, bool pressed);
    void takeRawButton(std::uint32_t button, std::uint32_t time);
    void noteHeard(const Heard &heard);
    // Main thread: tells the handlers what was heard.
    void deliver();
    void startHearing();
    void stopHearing();
    void hearReleases(bool releases);
    bool anyModifierDown() const;
    void noteModifier(xcb_keycode_t keycode, bool pressed);
    bool isPasteKey(xcb_keycode_t keycode) const;
    bool isContextMenuKey(xcb_keycode_t keycode) const;
    bool landsInAMenu() const;
    bool isFocusLeaving(const xcb_generic_event_t *event) const;

    std::shared_ptr<X11UserInputReader> m_reader;
    // The thread's context on the main thread, for what it posts there.
    QObject m_mainThread;

    // Under the reader's lock, which its thread and `catchUp()` hold.
    //
    // The modifier keys down, by keycode: Control, Shift, and the others (Alt, Super...),
    // which make a V or an Insert some other shortcut.
    QSet<xcb_keycode_t> m_controlDown;
    QSet<xcb_keycode_t> m_shiftDown;
    QSet<xcb_keycode_t> m_otherModifiersDown;
    bool m_hearing = false;
    bool m_hearingReleases = false;
    xcb_window_t m_heardWindow = XCB_NONE;
    std::vector<Heard> m_heard;
    // The last press told was one of a run that neither pastes nor opens a menu.
    bool m_inPlainRun = false;
    bool m_deliveryPosted = false;
    // The main thread must hear now of what was heard.
    bool m_tellNow = false;
    // The modifiers held are being asked of the server.
    bool m_askingHeld = false;

    // The main thread's.
    xcb_window_t m_focusWindow = XCB_NONE;
    std::function<void(Action)> m_acted;
    std::function<void(const Press &)> m_pressed;
};

} // namespace Velmo
