// What every realtime recogniser client owns: the serial executor all its work runs on,
// the socket factory, the clock and the session-grant cache, and the hop that runs one of
// its operations on that executor for a caller on any other. That hop is also the
// client's edge: its callers see only VelmoError and CancelledError. `Client` is the
// concrete client; it is always held by a shared_ptr (create()), names its lost-connection
// text in disconnectedMessage() and befriends this base.
#pragma once

#include "core/RealtimeSession.h"
#include "foundation/Clock.h"
#include "foundation/RunOn.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"
#include "platform/WebSocket.h"
#include "providers/ClientTimeout.h"
#include "providers/RealtimeSessionFetch.h"
#include "providers/SessionGrantCache.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace Velmo {

template<class Client>
class RealtimeClient : public std::enable_shared_from_this<Client> {
public:
    // `fetchSession` posts this client's grant request (see Client::sessionRequest()).
    static std::shared_ptr<Client> create(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession,
                                          Clock &clock = Clock::system())
    {
        return std::shared_ptr<Client>(new Client(std::move(sockets), std::move(fetchSession), clock));
    }
    static std::shared_ptr<Client> create(std::shared_ptr<WebSocketFactory> sockets, APIClient &backend,
                                          Clock &clock = Clock::system())
    {
        return create(std::move(sockets), realtimeSessionFetch(backend, Client::sessionRequest()), clock);
    }

    const std::shared_ptr<Executor> &executor() const { return m_executor; }

protected:
    RealtimeClient(const QString &executorName, std::shared_ptr<WebSocketFactory> sockets,
                   RealtimeSessionFetch fetchSession, Clock &clock)
        : m_executor(Executor::create(executorName))
        , m_sockets(std::move(sockets))
        , m_clock(clock)
        , m_grants(m_executor, clock, std::move(fetchSession))
    {
    }
    ~RealtimeClient() = default;

    // Runs `operation(client, token)` on the executor, keeping the client alive until it
    // has ended, and hands its outcome back to the caller's executor, failures as
    // atSubsystemEdge() leaves them.
    template<class Fn, class T = typename std::invoke_result_t<Fn, Client &, CancellationToken>::value_type>
    QCoro::Task<T> runHere(CancellationToken token, Fn operation)
    {
        // Named before it is awaited: GCC 12 destroys a capturing lambda twice when it is
        // built inside a co_await expression.
        auto bound = [self = this->shared_from_this(), operation = std::move(operation)](CancellationToken inner) {
            return operation(*self, inner);
        };
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await runOn(m_executor, token, std::move(bound));
                co_return;
            } else {
                co_return co_await runOn(m_executor, token, std::move(bound));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // What fails below the client (a WebSocketError, say) is its own lost connection.
        std::rethrow_exception(atSubsystemEdge(failure, [](std::exception_ptr) {
            return VelmoError::asrFailed(Client::disconnectedMessage());
        }));
    }

    // The grant for the next connection: cached while it has more than 15 s left.
    QCoro::Task<RealtimeSessionResponse> resolveGrant(CancellationToken token)
    {
        return runHere(std::move(token), [](Client &client, CancellationToken inner) { return client.m_grants.resolve(inner); });
    }
    // Caches a grant obtained by someone else; changes nothing else and sends nothing.
    QCoro::Task<void> seedGrant(RealtimeSessionResponse session)
    {
        return runHere({}, [session](Client &client, CancellationToken) -> QCoro::Task<void> {
            client.m_grants.seed(session);
            co_return;
        });
    }

    // Opens a connection that lives on the client's executor: the audio it sends and the
    // results it receives then wake only this thread, not a network thread besides.
    std::shared_ptr<WebSocket> openSocket(WebSocketRequest request)
    {
        request.executor = m_executor;
        return m_sockets->open(request);
    }

    // Calls `onTimeout` on the executor once `seconds` have passed, unless the returned
    // timeout is cancelled first: a wait that ended cancels its timer, so it never fires late.
    ClientTimeout startTimeout(std::uint64_t seconds, std::function<void()> onTimeout)
    {
        return ClientTimeout::start(m_clock, m_executor, seconds, std::move(onTimeout));
    }

    const std::shared_ptr<Executor> m_executor;
    const std::shared_ptr<WebSocketFactory> m_sockets;
    Clock &m_clock;
    SessionGrantCache<RealtimeSessionResponse> m_grants; // used only on m_executor
};

} // namespace Velmo
