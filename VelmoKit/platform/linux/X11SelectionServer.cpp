/*
 * Runs a thread with an X connection of its own that answers the selection requests handed to
 * serve(). Data up to incrementSize is written to the requestor's property at once. Larger data is
 * announced with an INCR property holding its size, then sent in pieces, each written when the
 * requestor deletes the one before. serve() and the destructor pass work through a mutex-guarded
 * queue and wake the thread with an eventfd write. The Transfers object lives only on that thread,
 * so its map is used without a lock.
 */
#include "platform/linux/X11SelectionServer.h"

#include "foundation/AppLog.h"
#include "platform/linux/XcbAtoms.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>

namespace Velmo {

namespace {

using SteadyClock = std::chrono::steady_clock;

// One program's transfer in increments: what is left to send, and since when it waits.
struct IncrementalTransfer {
    // The whole data; `sent` counts the bytes of it already written, and `lastTaken` is when the
    // last piece went (or the transfer began), measured against stallBound.
    QByteArray data;
    xcb_atom_t type = XCB_NONE;
    qsizetype sent = 0;
    SteadyClock::time_point lastTaken;
};

} // namespace

// The transfers under way, by the requesting window and its property.
struct X11SelectionServer::Transfers {
    xcb_connection_t *xcb = nullptr;
    xcb_atom_t incr = XCB_NONE;
    // Keyed by window and property, so one program may have several transfers on different
    // properties of one window; end() and forget() look at the window alone.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, IncrementalTransfer> running;

    void answer(const Request &request, const QByteArray &data)
    {
        // Exactly incrementSize bytes still go in one write; one byte more goes in increments.
        if (data.size() <= incrementSize) {
            xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                                std::uint32_t(data.size()), data.constData());
        } else {
            // Each deletion of the property by the program asks for the next increment.
            watchProperties(request.requestor, true);
            // INCR's value is a single 32-bit item, so data beyond UINT32_MAX bytes announces
            // UINT32_MAX.
            const auto size = std::uint32_t(std::min<qsizetype>(data.size(), UINT32_MAX));
            xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr, 32, 1, &size);
            // Nothing of the data is written yet: the first piece goes when the program deletes
            // the INCR property. A second request on the same window and property replaces the
            // transfer under way and starts from 0.
            running[{request.requestor, request.property}] = {data, request.target, 0, SteadyClock::now()};
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        // Propagate 0 with an empty mask sends the notify to the client that created the
        // requestor's window.
        xcb_send_event(xcb, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        // Without the flush the property and notify could sit in the buffer while the thread waits
        // in poll.
        xcb_flush(xcb);
    }

    // The program took the last increment (deleted the property): the next one goes, and
    // an empty one ends the data.
    void sendNext(xcb_window_t window, xcb_atom_t property)
    {
        const auto found = running.find({window, property});
        if (found == running.end())
            return;
        IncrementalTransfer &increments = found->second;
        // For 150 KiB the pieces are 64, 64 and 22 KiB, then 0 once `sent` equals the size; that
        // empty write tells the program the data is complete.
        const qsizetype size = std::min(incrementSize, increments.data.size() - increments.sent);
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, property, increments.type, 8, std::uint32_t(size),
                            increments.data.constData() + increments.sent);
        increments.sent += size;
        increments.lastTaken = SteadyClock::now();
        // end() erases the entry, so `found` and `increments` are not touched after it.
        if (size == 0)
            end(found);
        xcb_flush(xcb);
    }

    // The event mask is per window, so property changes stay watched while any other transfer to
    // the same window remains.
    void end(std::map<std::pair<xcb_window_t, xcb_atom_t>, IncrementalTransfer>::iterator transfer)
    {
        const xcb_window_t window = transfer->first.first;
        running.erase(transfer);
        const bool more = std::any_of(running.begin(), running.end(),
                                      [window](const auto &other) { return other.first.first == window; });
        if (!more)
            watchProperties(window, false);
    }

    // Gives up the transfers whose program has taken nothing for too long; returns how long
    // until the next one may have to be given up.
    std::chrono::milliseconds dropStalled()
    {
        const SteadyClock::time_point now = SteadyClock::now();
        // No transfer can have more than stallBound left. One taken 3200 ms ago leaves 1800 ms,
        // and the smallest such remainder is the wait returned.
        std::chrono::milliseconds wait = stallBound;
        for (auto it = running.begin(); it != running.end();) {
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - it->second.lastTaken);
            if (since >= stallBound) {
                AppLog::error(LogCategory::Accessibility,
                              QStringLiteral("A program stopped reading our clipboard data; the rest is not sent"));
                // Taken before end() erases `it`, which invalidates it.
                const auto next = std::next(it);
                end(it);
                it = next;
            } else {
                wait = std::min(wait, stallBound - since);
                ++it;
            }
        }
        xcb_flush(xcb);
        return wait;
    }

    // The program's window is gone (the server said so): nothing more goes there.
    void forget(xcb_window_t window)
    {
        // Drops every transfer to that window without changing its event mask.
        std::erase_if(running, [window](const auto &transfer) { return transfer.first.first == window; });
    }

    void watchProperties(xcb_window_t window, bool watch)
    {
        const std::uint32_t events = watch ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(xcb, window, XCB_CW_EVENT_MASK, &events);
    }
};

// Non-blocking, so the read at the top of each loop returns at once when nothing was written; the
// counter adds up writes, so several wakes are read as one.
X11SelectionServer::X11SelectionServer()
    : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // m_wake is declared before m_thread, so it exists when the thread first reads it.
    m_thread = std::thread([this] { run(); });
}

X11SelectionServer::~X11SelectionServer()
{
    {
        // Set under the lock that run() checks it under, before the wake, so the woken thread sees
        // it.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    // Joined before closing, so the thread never waits on a closed descriptor.
    m_thread.join();
    close(m_wake);
}

void X11SelectionServer::serve(const Request &request, QByteArray data)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.emplace_back(request, std::move(data));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
}

void X11SelectionServer::run()
{
    Transfers transfers;
    transfers.xcb = xcb_connect(nullptr, nullptr);
    // Disconnects when run() returns, including on the way out through m_stopping.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(transfers.xcb, &xcb_disconnect);
    if (xcb_connection_has_error(transfers.xcb)) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("No connection to the X server for sending large clipboard data"));
    } else {
        transfers.incr = internAtom(transfers.xcb, QByteArrayLiteral("INCR"));
    }
    // Without the INCR atom large data could not be announced, so that counts as no connection.
    bool connected = !xcb_connection_has_error(transfers.xcb) && transfers.incr != XCB_NONE;
    m_connected = connected;

    for (;;) {
        std::deque<std::pair<Request, QByteArray>> requests;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            // Swapped out under the lock and answered without it, so serve() never waits for X
            // writes.
            requests.swap(m_queue);
        }
        std::uint64_t woken = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_wake, &woken, sizeof woken);
        if (!connected) {
            // Requests that came before the connection broke: the programs asking hear
            // nothing and give up on their own. Qt answers the next ones.
            poll(std::array<pollfd, 1>{{{m_wake, POLLIN, 0}}}.data(), 1, -1);
            continue;
        }
        for (const auto &[request, data] : requests)
            transfers.answer(request, data);
        // A wait of -1 makes poll block until woken, as there is nothing to time out.
        const std::chrono::milliseconds wait =
            transfers.running.empty() ? std::chrono::milliseconds(-1) : transfers.dropStalled();
        // Last before the wait: writing may have read events in, which the socket no longer
        // shows.
        while (xcb_generic_event_t *event = xcb_poll_for_event(transfers.xcb)) {
            // The high bit only marks events sent by SendEvent; type 0 is an error.
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == 0) {
                // An error is taken as a request to a window that is gone: the transfers to the
                // resource it names are dropped.
                transfers.forget(reinterpret_cast<const xcb_generic_error_t *>(event)->resource_id);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                // Our own writes to the property also come as notifies; only deletions ask for the
                // next piece.
                if (change->state == XCB_PROPERTY_DELETE)
                    transfers.sendNext(change->window, change->atom);
            }
            free(event);
        }
        if (xcb_connection_has_error(transfers.xcb)) {
            AppLog::error(LogCategory::Accessibility,
                          QStringLiteral("The connection for sending large clipboard data broke"));
            connected = false;
            m_connected = false;
            // From here only the eventfd is waited on, until the destructor stops the thread.
            transfers.running.clear();
            continue;
        }
        std::array<pollfd, 2> waits{{{m_wake, POLLIN, 0}, {xcb_get_file_descriptor(transfers.xcb), POLLIN, 0}}};
        // The X socket wakes it for property deletions and errors, the eventfd for new requests or
        // stopping, the timeout for the next stalled transfer.
        poll(waits.data(), waits.size(), int(wait.count()));
    }
}

} // namespace Velmo
