// libatspi first: its GLib headers use a name that Qt defines as a macro ("signals").
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

#include "platform/linux/AtspiCacheTrim.h"

#include "platform/linux/AtspiFocusEvents.h"

#include <QByteArray>
#include <QSet>

#include <optional>
#include <vector>

namespace Velmo::AtspiCacheTrim {

namespace {

// The names on the bus now; none when the bus did not answer in time.
std::optional<QSet<QByteArray>> namesOnTheBus(DBusConnection *bus, std::chrono::milliseconds timeout)
{
    DBusMessage *call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ListNames");
    if (!call)
        return std::nullopt;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, int(timeout.count()), &error);
    dbus_message_unref(call);
    if (!reply) {
        dbus_error_free(&error);
        return std::nullopt;
    }
    std::optional<QSet<QByteArray>> names;
    char **list = nullptr;
    int count = 0;
    if (dbus_message_get_args(reply, &error, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, &count, DBUS_TYPE_INVALID)) {
        names.emplace();
        for (int i = 0; i < count; ++i)
            names->insert(QByteArray(list[i]));
        dbus_free_string_array(list);
    } else {
        dbus_error_free(&error);
    }
    dbus_message_unref(reply);
    return names;
}

gboolean heldOnlyByTheRecord(gpointer, gpointer object, gpointer)
{
    return G_OBJECT(object)->ref_count == 1;
}

} // namespace

void trim(AtspiAccessible *desktop, std::chrono::milliseconds timeout)
{
    DBusConnection *bus = atspi_get_a11y_bus();
    if (!desktop || !desktop->children || !bus)
        return;
    const std::optional<QSet<QByteArray>> names = namesOnTheBus(bus, timeout);
    if (!names)
        return;
    AtspiFocusEvents::forgetAllBut(*names);
    // Each application met so far hangs its root on the desktop. Held here, as dropping an
    // application takes its root off the desktop.
    std::vector<AtspiAccessible *> roots;
    for (guint i = 0; i < desktop->children->len; ++i)
        roots.push_back(static_cast<AtspiAccessible *>(g_object_ref(g_ptr_array_index(desktop->children, i))));
    for (AtspiAccessible *root : roots) {
        AtspiApplication *application = root->parent.app;
        if (application && application->bus_name && !names->contains(QByteArray(application->bus_name))) {
            // Gone for good: a name on the bus is never given again. What libatspi itself
            // does when it hears of it.
            g_object_run_dispose(G_OBJECT(application));
            g_object_run_dispose(G_OBJECT(root));
        } else if (application && application->hash) {
            // An object freed may have held the last other reference to its parent.
            while (g_hash_table_foreach_remove(application->hash, heldOnlyByTheRecord, nullptr) > 0) {
            }
        }
        g_object_unref(root);
    }
}

} // namespace Velmo::AtspiCacheTrim
