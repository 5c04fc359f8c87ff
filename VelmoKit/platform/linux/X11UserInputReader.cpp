#include "platform/linux/X11UserInputReader.h"

#include "platform/linux/QtXcbConnection.h"

#include <xcb/xinput.h>
// xkb.h names a field "explicit"; it is not used here.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Velmo {

std::shared_ptr<X11UserInputReader> X11UserInputReader::shared()
{
    static std::weak_ptr<X11UserInputReader> current;
    if (std::shared_ptr<X11UserInputReader> reader = current.lock())
        return reader;
    if (!qtXcbConnection())
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    const bool connected = !xcb_connection_has_error(connection);
    const xcb_query_extension_reply_t *xinput = connected ? xcb_get_extension_data(connection, &xcb_input_id) : nullptr;
    // From version 2.1 on, the server sends a client the raw input while another program
    // grabs the device too (a popup menu's click, the keys a shortcut tool takes).
    std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&std::free)> version(
        xinput && xinput->present
            ? xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 1), nullptr)
            : nullptr,
        &std::free);
    if (!version || version->major_version < 2) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::shared_ptr<X11UserInputReader> reader(new X11UserInputReader(connection, screenNumber));
    current = reader;
    return reader;
}

X11UserInputReader::X11UserInputReader(xcb_connection_t *connection, int screenNumber)
    : m_connection(connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_xinputOpcode = xcb_get_extension_data(m_connection, &xcb_input_id)->major_opcode;
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> xkbUse(
        xkb && xkb->present
            ? xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr)
            : nullptr,
        &std::free);
    if (xkbUse && xkbUse->supported)
        m_xkbEvent = xkb->first_event;
    // Read on the reader's thread, and under the lock, as are the notices of a new layout.
    m_keymap.emplace(m_connection);
    xcb_flush(m_connection);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { read(); });
}

X11UserInputReader::~X11UserInputReader()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
    m_thread.join();
    close(m_wake);
    m_keymap.reset();
    xcb_disconnect(m_connection);
}

void X11UserInputReader::read()
{
    pthread_setname_np(pthread_self(), "Velmo.UserInput");
    std::array<pollfd, 2> waits{{{m_wake, POLLIN, 0}, {xcb_get_file_descriptor(m_connection), POLLIN, 0}}};
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                handOut(event);
                std::free(event);
            }
            for (const Entry &entry : m_listeners)
                entry.listener->caughtUp();
            if (xcb_connection_has_error(m_connection))
                return;
        }
        // Whoever else reads the connection takes what it read under the lock (see
        // takeQueued()): nothing waits in its queue while this thread sleeps.
        poll(waits.data(), waits.size(), -1);
        if (waits[0].revents != 0)
            return;
    }
}

void X11UserInputReader::handOut(const xcb_generic_event_t *event)
{
    // A new keyboard layout, or another one in use.
    if (m_keymap->noteChange(event)) {
        for (const Entry &entry : m_listeners)
            entry.listener->keymapChanged();
        return;
    }
    m_handing = event;
    m_nextListener = 0;
    while (m_handing && m_nextListener < m_listeners.size())
        m_listeners[m_nextListener++].listener->take(m_handing);
    m_handing = nullptr;
}

void X11UserInputReader::takeQueued()
{
    // The event a listener is taking reaches the others before any later one.
    while (m_handing && m_nextListener < m_listeners.size())
        m_listeners[m_nextListener++].listener->take(m_handing);
    m_handing = nullptr;
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
        handOut(event);
        std::free(event);
    }
    for (const Entry &entry : m_listeners)
        entry.listener->caughtUp();
}

void X11UserInputReader::catchUp()
{
    // The events the server sent before its reply are read by the time it comes.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    const std::lock_guard lock(m_mutex);
    takeQueued();
}

void X11UserInputReader::flush()
{
    xcb_flush(m_connection);
    takeQueued();
}

void X11UserInputReader::add(Listener *listener)
{
    m_listeners.push_back({listener, 0});
}

void X11UserInputReader::remove(Listener *listener)
{
    std::erase_if(m_listeners, [listener](const Entry &entry) { return entry.listener == listener; });
    selectRawInput();
}

void X11UserInputReader::hearRawInput(Listener *listener, std::uint32_t mask)
{
    for (Entry &entry : m_listeners) {
        if (entry.listener == listener)
            entry.rawInput = mask;
    }
    selectRawInput();
}

void X11UserInputReader::selectRawInput()
{
    std::uint32_t needed = 0;
    for (const Entry &entry : m_listeners)
        needed |= entry.rawInput;
    if (needed == m_rawInputSelected)
        return;
    m_rawInputSelected = needed;
    // Raw events come to the root alone, for every key and button, whoever has the focus
    // or a grab. A selection replaces the one before, for all the listeners.
    struct {
        xcb_input_event_mask_t header;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, needed};
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.header);
}

void X11UserInputReader::selectFocusChanges(xcb_window_t window, bool select)
{
    const auto found = m_focusSelections.find(window);
    const int before = found == m_focusSelections.end() ? 0 : found->second;
    const int after = std::max(0, before + (select ? 1 : -1));
    if (after == 0)
        m_focusSelections.erase(window);
    else
        m_focusSelections[window] = after;
    if ((before == 0) == (after == 0))
        return;
    // Another program's window: it may be gone already, and the error is nobody's concern.
    const std::uint32_t events = select ? XCB_EVENT_MASK_FOCUS_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_discard_reply(m_connection,
                      xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &events).sequence);
}

} // namespace Velmo
