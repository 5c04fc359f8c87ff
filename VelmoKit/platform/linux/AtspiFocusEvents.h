// What had the keyboard focus last in each application on the accessibility bus, as the
// applications report it ("object:state-changed:focused"): found without walking a window
// whose tree has hundreds of elements. The reports queue up on libatspi's connection, which
// nobody serves (see AtspiBus.h), and are taken from it before each read of the tree, in
// the order they came.
//
// The tree's thread only, as every use of libatspi. A report may be stale, or wrong: Qt 5
// reports a list's current item taking the focus as it changes, while the focus stays in
// the editor beside it, which it reported before. So the last few reports are kept, and
// whoever uses an element found here checks that it has the focus still.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

typedef struct DBusConnection DBusConnection;
typedef struct DBusMessage DBusMessage;

namespace Velmo::AtspiFocusEvents {

// Asks the applications on the bus to report focus changes to `bus`, waiting at most
// `timeoutMs` for the registry; false when it did not take the request.
bool listen(DBusConnection *bus, int timeoutMs);

// Notes `message` when it is a focus report.
void note(DBusMessage *message);

// The object paths of what took the focus last in the application with this bus name,
// newest first, at most `kept`.
QList<QByteArray> recentlyFocused(const QByteArray &busName);
inline constexpr int kept = 8;

// Forgets the applications whose bus names are not among `namesOnTheBus`: gone for good.
void forgetAllBut(const QSet<QByteArray> &namesOnTheBus);

} // namespace Velmo::AtspiFocusEvents
