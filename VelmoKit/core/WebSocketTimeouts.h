// Awaitable socket operations and the timeout races every recogniser message goes through.
//
// sendWithTimeout / receiveWithTimeout race the socket operation against a timer on
// `clock`. Timer first: the socket is closed with 1001 and the call fails with
// VelmoError::asrFailed("<label> timed out (<n>s)"). Caller cancelled: the socket is closed
// with 1001 at once, and the call ends with CancelledError once the operation has. Socket
// errors pass through unwrapped. The call returns only after both sides of the race have
// ended.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "platform/WebSocket.h"

#include <QCoroTask>

namespace Velmo {

// One send / one receive; end when the socket completes (a closed socket completes with
// an error), not when cancelled.
QCoro::Task<void> socketSend(std::shared_ptr<WebSocket> socket, WebSocketMessage message);
QCoro::Task<WebSocketMessage> socketReceive(std::shared_ptr<WebSocket> socket);

QString timeoutMessage(const QString &label, std::uint64_t timeoutSeconds);

QCoro::Task<void> sendWithTimeout(WebSocketMessage message, std::shared_ptr<WebSocket> socket,
                                  std::uint64_t timeoutSeconds, QString label, CancellationToken token,
                                  Clock &clock = Clock::system());

QCoro::Task<WebSocketMessage> receiveWithTimeout(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds,
                                                 QString label, CancellationToken token,
                                                 Clock &clock = Clock::system());

} // namespace Velmo
