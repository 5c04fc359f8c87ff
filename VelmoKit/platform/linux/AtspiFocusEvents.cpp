#include "platform/linux/AtspiFocusEvents.h"

#include <QHash>

#include <dbus/dbus.h>

namespace Velmo::AtspiFocusEvents {

namespace {

constexpr const char *eventInterface = "org.a11y.atspi.Event.Object";
constexpr const char *stateChanged = "StateChanged";
constexpr const char *focusRule =
    "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged',arg0='focused'";

// Bus name of the application to the paths of its elements that took the focus last,
// newest first.
QHash<QByteArray, QList<QByteArray>> &focusedByApplication()
{
    static QHash<QByteArray, QList<QByteArray>> focused;
    return focused;
}

} // namespace

bool listen(DBusConnection *bus, int timeoutMs)
{
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(bus, focusRule, &error);
    if (dbus_error_is_set(&error)) {
        dbus_error_free(&error);
        return false;
    }
    // Applications send only the events someone asked the registry for.
    DBusMessage *call = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                     "org.a11y.atspi.Registry", "RegisterEvent");
    if (!call)
        return false;
    const char *event = "object:state-changed:focused";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &event, DBUS_TYPE_INVALID);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &error);
    dbus_message_unref(call);
    if (!reply) {
        dbus_error_free(&error);
        return false;
    }
    dbus_message_unref(reply);
    return true;
}

void note(DBusMessage *message)
{
    if (!dbus_message_is_signal(message, eventInterface, stateChanged))
        return;
    const char *sender = dbus_message_get_sender(message);
    const char *path = dbus_message_get_path(message);
    DBusMessageIter args;
    if (!sender || !path || !dbus_message_iter_init(message, &args)
        || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING)
        return;
    const char *state = nullptr;
    dbus_message_iter_get_basic(&args, &state);
    if (qstrcmp(state, "focused") != 0 || !dbus_message_iter_next(&args)
        || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_INT32)
        return;
    dbus_int32_t gained = 0;
    dbus_message_iter_get_basic(&args, &gained);
    // A loss is not noted: the element's state tells whether it has the focus still.
    if (!gained)
        return;
    QList<QByteArray> &recent = focusedByApplication()[QByteArray(sender)];
    recent.removeAll(QByteArray(path));
    recent.prepend(QByteArray(path));
    if (recent.size() > kept)
        recent.removeLast();
}

QList<QByteArray> recentlyFocused(const QByteArray &busName)
{
    return focusedByApplication().value(busName);
}

void forgetAllBut(const QSet<QByteArray> &namesOnTheBus)
{
    focusedByApplication().removeIf([&](const auto &entry) { return !namesOnTheBus.contains(entry.key()); });
}

} // namespace Velmo::AtspiFocusEvents
