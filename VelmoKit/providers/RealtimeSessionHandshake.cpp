/*
 * Opens a realtime session in three steps: the first message received must pass the
 * session.created check, then the client's update is sent, then messages are read until one passes
 * the session.updated check. Every send and receive shares one timeout length, cancellation token
 * and clock.
 */
#include "providers/RealtimeSessionHandshake.h"

#include "core/WebSocketTimeouts.h"
#include "providers/RealtimeEventMessage.h"

namespace Velmo {

QCoro::Task<void> openRealtimeSession(std::shared_ptr<WebSocket> socket, WebSocketMessage sessionUpdate, QString client,
                                      std::uint64_t timeoutSeconds, CancellationToken token, Clock &clock)
{
    const auto created = co_await receiveWithTimeout(socket, timeoutSeconds, client + QStringLiteral(" session.created"),
                                                     token, clock);
    checkSessionCreated(parseRealtimeEventMessage(created), client);
    co_await sendWithTimeout(std::move(sessionUpdate), socket, timeoutSeconds, client + QStringLiteral(" session update"),
                             token, clock);
    // Each message that fails the check is skipped. The loop ends only when checkSessionUpdated
    // returns true or a call throws.
    for (;;) {
        const auto message = co_await receiveWithTimeout(socket, timeoutSeconds,
                                                         client + QStringLiteral(" session.updated"), token, clock);
        if (checkSessionUpdated(parseRealtimeEventMessage(message), client))
            co_return;
    }
}

} // namespace Velmo
