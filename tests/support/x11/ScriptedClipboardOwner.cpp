/*
 * Plays another client that owns a selection, using its own X connection and a worker thread. The
 * constructor connects, creates a 1×1 input-only window, interns the atoms and claims the
 * selection. It then starts `run()`, which polls the connection. `run()` hands selection requests
 * to `answer()` and property deletions to `sendNextIncrement()`, and the `Answers` mode decides
 * what gets a reply. The test thread reads only `m_owns`, `m_dataRequests` and, under
 * `m_requestsLock`, `m_requestsByTarget`. The worker thread alone touches the rest once it runs.
 * The destructor must join the thread before it disconnects, because the thread uses the
 * connection.
 */
#include "support/x11/ScriptedClipboardOwner.h"

#include <poll.h>

#include <cstdlib>
#include <memory>

namespace Velmo::Testing {

ScriptedClipboardOwner::ScriptedClipboardOwner(QList<std::pair<QByteArray, QByteArray>> formats, Answers answers,
                                               std::chrono::milliseconds incrementPause, const QByteArray &selection)
    : m_formats(std::move(formats))
    , m_answers(answers)
    , m_incrementPause(incrementPause)
{
    m_connection = xcb_connect(nullptr, nullptr);
    // On a failed connection no window, ownership or thread exists, so `m_owns` stays false and
    // the destructor only disconnects.
    if (xcb_connection_has_error(m_connection))
        return;
    // The first screen of the setup is used, whatever screen `DISPLAY` names.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    m_clipboard = atom(selection);
    m_targets = atom("TARGETS");
    m_incr = atom("INCR");
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    // This reply is a round trip, so the set-owner request has been processed when ownership is
    // checked.
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr), &free);
    m_owns = owner && owner->owner == m_window;
    // The thread starts last, after every member it reads has been set.
    m_thread = std::thread([this] { run(); });
}

ScriptedClipboardOwner::~ScriptedClipboardOwner()
{
    // The loop checks the flag at least every 20 ms, but a sleep in `answer()` or
    // `sendNextIncrement()` can delay the join by up to `busyFor` or the increment pause.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    xcb_disconnect(m_connection);
}

int ScriptedClipboardOwner::requestsFor(const QByteArray &target) const
{
    const std::lock_guard lock(m_requestsLock);
    const auto found = m_requestsByTarget.find(target);
    // A target never requested counts 0.
    return found == m_requestsByTarget.end() ? 0 : found->second;
}

// Each call is a round trip, and it creates the atom when it does not exist yet.
xcb_atom_t ScriptedClipboardOwner::atom(const QByteArray &name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()),
                              nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

void ScriptedClipboardOwner::run()
{
    while (!m_stop && !xcb_connection_has_error(m_connection)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The mask drops the high bit that marks events sent by another client, so these count
            // as the same types.
            switch (event->response_type & 0x7f) {
            case XCB_SELECTION_REQUEST:
                answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                // Under the increment protocol, the requestor deleting the property asks for the
                // next part.
                if (change->state == XCB_PROPERTY_DELETE)
                    sendNextIncrement(change->window, change->atom);
                break;
            }
            case XCB_SELECTION_CLEAR:
                // Another client took the selection.
                m_owns = false;
                break;
            }
            free(event);
        }
        // This waits up to 20 ms for input, so the loop neither spins nor misses `m_stop` for
        // long.
        pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&socket, 1, 20);
    }
}

void ScriptedClipboardOwner::answer(const xcb_selection_request_event_t &request)
{
    // No SelectionNotify is ever sent here, so the requestor waits until its own timeout.
    if (m_answers == Answers::nothing || m_hung)
        return;
    // `exchange` returns the old flag, so only the first request sleeps, whatever its target, even
    // TARGETS.
    if (m_answers == Answers::everythingOnceIdle && !std::exchange(m_answeredOnce, true))
        std::this_thread::sleep_for(busyFor);
    if (request.target == m_targets) {
        // The list names TARGETS first, then each format in order, as 32-bit ATOM values.
        std::vector<xcb_atom_t> targets{m_targets};
        for (const auto &format : std::as_const(m_formats))
            targets.push_back(atom(format.first));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property, XCB_ATOM_ATOM, 32,
                            uint32_t(targets.size()), targets.data());
        notify(request, request.property);
        return;
    }
    // This counts every request that is not for TARGETS, including unknown targets and those
    // `formatsOnly` leaves unanswered.
    ++m_dataRequests;
    if (m_answers == Answers::formatsOnly)
        return;
    // From here on `m_hung` silences every request, TARGETS included.
    if (m_answers == Answers::hangsAtTheLast && !m_formats.isEmpty()
        && atom(m_formats.last().first) == request.target) {
        m_hung = true;
        return;
    }
    // When two formats share a name, the first one answers.
    for (const auto &[name, data] : std::as_const(m_formats)) {
        if (atom(name) != request.target)
            continue;
        {
            const std::lock_guard lock(m_requestsLock);
            ++m_requestsByTarget[name];
        }
        // Data of 65536 bytes goes in one property; 65537 bytes goes in increments.
        if (data.size() <= incrementSize) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                request.target, 8, uint32_t(data.size()), data.constData());
        } else {
            // Announced with its size; each increment follows the requestor's deletion of
            // the one before.
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // Selecting PropertyChange on the requestor's window is what delivers its deletions to
            // this connection as PropertyNotify.
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &events);
            // A second transfer to the same window and property replaces the first.
            m_increments[{request.requestor, request.property}] = {data, request.target};
            const auto size = uint32_t(data.size());
            // The INCR property carries the data's total size.
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property, m_incr, 32,
                                1, &size);
        }
        notify(request, request.property);
        return;
    }
    // An unknown target is refused with property None.
    notify(request, XCB_NONE);
}

void ScriptedClipboardOwner::sendNextIncrement(xcb_window_t requestor, xcb_atom_t property)
{
    const auto found = m_increments.find({requestor, property});
    // Deletions that belong to no transfer, including those after a transfer ended, are ignored.
    if (found == m_increments.end())
        return;
    Increments &increments = found->second;
    // The program is slow, not stuck: it plays that on its own thread.
    std::this_thread::sleep_for(m_incrementPause);
    // `mid` past the end gives an empty part. For example, 150000 bytes go as 65536, 65536, 18928
    // and then an empty part.
    const QByteArray part = increments.data.mid(increments.sent, incrementSize);
    increments.sent += part.size();
    // Each part has the requested target's type and 8-bit format.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, increments.type, 8,
                        uint32_t(part.size()), part.constData());
    // The empty increment ends the data.
    if (part.isEmpty())
        m_increments.erase(found);
    // The loop in `run()` never flushes, so the part must be pushed out here.
    xcb_flush(m_connection);
}

void ScriptedClipboardOwner::notify(const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    // The value-initialization zeroes the fields that are not set below.
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    // With an empty event mask, the event goes to the client that created the requestor window.
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

} // namespace Velmo::Testing
