/*
 * Follows the last owner of one selection through XFixes selection-notify events read from Qt's
 * own xcb connection by a native event filter on the application. Each announcement of an owner
 * records its window and server time, adds to the count and resumes those waiting from
 * nextOwner(); any other notice for the selection forgets the record. Without Qt's xcb connection
 * or XFixes the filter is never installed, m_ownerChangeEvent stays 0 and nothing is known.
 */
#include "platform/linux/X11SelectionTakenTimes.h"

#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/XFixesSelectionNotices.h"

#include <QCoreApplication>

#include <xcb/xfixes.h>

#include <utility>

namespace Velmo {

X11SelectionTakenTimes::X11SelectionTakenTimes(xcb_atom_t selection)
    : m_selection(selection)
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return;
    const std::optional<std::uint8_t> ownerChangeEvent = xfixesSelectionNotifyEvent(connection);
    if (!ownerChangeEvent)
        return;
    m_ownerChangeEvent = *ownerChangeEvent;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11SelectionTakenTimes::~X11SelectionTakenTimes()
{
    // The application may already be destroyed; the filter was installed only when
    // m_ownerChangeEvent was set.
    if (m_ownerChangeEvent && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<std::uint32_t> X11SelectionTakenTimes::takenBy(xcb_window_t owner) const
{
    if (!m_last || owner == XCB_NONE || m_last->owner != owner)
        return std::nullopt;
    return m_last->time;
}

bool X11SelectionTakenTimes::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != m_ownerChangeEvent)
        return false;
    const auto *change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (change->selection != m_selection)
        return false;
    // The owner's window going away or its program leaving empties the selection (owner 0).
    if (change->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && change->owner != XCB_NONE) {
        m_last = Taken{change->owner, change->selection_timestamp};
        ++m_announced;
        // The list is swapped out before resuming, so a nextOwner() made while resuming waits for
        // the following announcement.
        for (const Waiter<void> &waiting : std::exchange(m_waitingForAnOwner, {}))
            waiting.resume();
    } else {
        m_last.reset();
    }
    // Returning false leaves the event to Qt and other filters.
    return false;
}

Waiter<void> X11SelectionTakenTimes::nextOwner()
{
    // Waiters already done are dropped here, so the list does not grow with each call.
    std::erase_if(m_waitingForAnOwner, [](const Waiter<void> &waiting) { return waiting.isDone(); });
    return m_waitingForAnOwner.emplace_back();
}

} // namespace Velmo
