// The fixture the JSON-event client tests share: one client on in-memory sockets, with
// virtual time and a grant fetch that counts its calls and can be held. Each test's own
// harness adds the operations of its client.
#pragma once

#include "JsonEventSupport.h"

#include "foundation/Waiter.h"
#include "platform/InMemoryWebSocket.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <atomic>
#include <optional>

namespace Velmo::Testing {

inline const char *const kCreated = R"({"type":"session.created"})";
inline const char *const kUpdated = R"({"type":"session.updated"})";

// The same operation with its value dropped, for tables of cases that only await it.
template<class T>
TaskHandle<void> asVoid(TaskHandle<T> task)
{
    return start([task](CancellationToken token) -> QCoro::Task<void> { co_await awaitTask(task, token); });
}

template<class Client>
struct RealtimeClientHarness {
    // `grantURL` is the socket address the fetched grant names; it expires in an hour.
    explicit RealtimeClientHarness(const QString &grantURL)
        : grant(grantFor(grantURL, clock.now().toSecsSinceEpoch() + 3600))
    {
    }

    ManualClock clock;
    std::shared_ptr<InMemoryWebSocketFactory> sockets = std::make_shared<InMemoryWebSocketFactory>();
    RealtimeSessionResponse grant;
    std::atomic<int> fetches{0};
    std::optional<Waiter<void>> fetchGate; // when set, grant fetches wait for it
    std::shared_ptr<Client> client = Client::create(
        sockets,
        [this](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> {
            ++fetches;
            if (fetchGate)
                co_await *fetchGate;
            co_return RealtimeSessionResponse(grant); // a copy: QCoro moves from a co_returned lvalue
        },
        clock);

    std::shared_ptr<InMemoryWebSocket> socket(int index)
    {
        EXPECT_TRUE(waitUntil([&] { return int(sockets->sockets().size()) > index; }));
        return sockets->sockets().at(index);
    }
    // Opens the session the way the server does once the socket is up.
    static void acceptSession(InMemoryWebSocket &socket)
    {
        socket.pushToClient(serverEvent(kCreated));
        socket.pushToClient(serverEvent(kUpdated));
    }
    // Lets the client handle what the server has sent so far (one event per round).
    void drain(int rounds = 4) { letExecutorRun(client->executor(), rounds); }
    // Waits for the client's timers once its pending hand-overs have run, so that a send's
    // short-lived timer is not taken for the one under test.
    void waitForTimers(int count)
    {
        drain(10);
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == count; }));
    }
};

} // namespace Velmo::Testing
