// libatspi's one connection to the accessibility bus, kept to plain calls and replies.
//
// libatspi is not thread-safe, and on its own it does not keep to the thread that calls it:
// whoever serves its connection runs its handlers, and the private connection it opens to
// each application that offers one (GTK applications do) is always handed to GLib's
// default main context, which Qt's main thread serves. A handler run there makes calls of
// its own and can wait for ever on the connection it is dispatching.
//
// So nobody serves the connection: it is kept on a main context that no thread runs, the
// signals libatspi subscribes to are dropped from the bus, and every call is made from
// within a GLib dispatch, where libatspi only sends and waits for the reply instead of
// dispatching what came meanwhile. The handlers that would open private connections never
// run: every call goes over the accessibility bus, answered on the calling thread. The one
// kind of signal taken, the applications' focus changes, is read from the queue by hand.
#pragma once

#include <functional>

namespace Velmo::AtspiBus {

// Connects libatspi, once per process; false when the accessibility bus cannot be
// reached. Call it where no other thread is serving GLib's default main context (the
// thread that serves it waits meanwhile): until it returns, the connection hangs there.
bool start();

// Drops what arrived on the connection without being asked for (the answers its handlers
// would have taken), so that it does not pile up; the focus changes among it are noted
// first (see AtspiFocusEvents.h).
void dropUnreadMessages();

// Runs `call` from within a GLib dispatch, on this thread, at once.
void runWithinDispatch(const std::function<void()> &call);

// `read`'s result, read from within a GLib dispatch: calls into libatspi go through here.
template<class Read>
auto withinDispatch(Read read) -> decltype(read())
{
    decltype(read()) result{};
    runWithinDispatch([&] { result = read(); });
    return result;
}

} // namespace Velmo::AtspiBus
