// libatspi's GLib headers use a name that Qt defines as a macro ("signals"); in a unity
// batch Qt may have come first.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

#include "platform/linux/AtspiBus.h"

#include "foundation/AppLog.h"
#include "platform/linux/AtspiFocusEvents.h"

namespace Velmo::AtspiBus {

namespace {

// What atspi_init() subscribes to: the events that keep its cache, and applications
// coming and going. Nothing here reads them, and a busy GTK application sends many. Focus
// changes alone are taken (see AtspiFocusEvents.h).
constexpr const char *subscriptions[] = {
    "type='signal',interface='org.a11y.atspi.Cache',member='AddAccessible'",
    "type='signal',interface='org.a11y.atspi.Cache',member='RemoveAccessible'",
    "type='signal',interface='org.a11y.atspi.Event.Object',member='ChildrenChanged'",
    "type='signal',interface='org.a11y.atspi.Event.Object',member='PropertyChange'",
    "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'",
    "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged'",
};

DBusConnection *g_connection = nullptr;

constexpr int registryTimeoutMs = 1000;

bool startLibatspi()
{
    // 0: started now, 1: started before; anything else: no bus.
    if (atspi_init() > 1)
        return false;
    g_connection = atspi_get_a11y_bus();
    if (!g_connection)
        return false;
    // atspi_init() put the connection on the default main context; from here on it is on
    // one that nobody runs.
    atspi_set_main_context(g_main_context_new());
    for (const char *rule : subscriptions)
        dbus_bus_remove_match(g_connection, rule, nullptr);
    // Without them the focused element is still found, by walking the active window.
    if (!AtspiFocusEvents::listen(g_connection, registryTimeoutMs))
        AppLog::info(LogCategory::Accessibility,
                     QStringLiteral("The accessibility registry did not take the request for focus changes; the "
                                    "focused element is looked for in its window"));
    return true;
}

gboolean runCall(gpointer call)
{
    (*static_cast<const std::function<void()> *>(call))();
    return G_SOURCE_REMOVE;
}

} // namespace

bool start()
{
    static const bool connected = startLibatspi();
    return connected;
}

void dropUnreadMessages()
{
    if (!g_connection)
        return;
    // What waits on the socket too, without blocking: the focus changes up to now.
    dbus_connection_read_write(g_connection, 0);
    while (DBusMessage *message = dbus_connection_pop_message(g_connection)) {
        AtspiFocusEvents::note(message);
        dbus_message_unref(message);
    }
}

void runWithinDispatch(const std::function<void()> &call)
{
    if (g_main_depth() > 0) {
        call();
        return;
    }
    GMainContext *frame = g_main_context_new();
    GSource *source = g_idle_source_new();
    g_source_set_callback(source, runCall, const_cast<std::function<void()> *>(&call), nullptr);
    g_source_attach(source, frame);
    g_source_unref(source);
    g_main_context_iteration(frame, FALSE);
    g_main_context_unref(frame);
}

} // namespace Velmo::AtspiBus
