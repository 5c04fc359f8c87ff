#include "core/WebSocketTimeouts.h"

#include "foundation/Race.h"
#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"

namespace Velmo {

QCoro::Task<void> socketSend(std::shared_ptr<WebSocket> socket, WebSocketMessage message)
{
    Waiter<void> sent;
    socket->send(std::move(message), [sent](std::exception_ptr error) {
        if (error)
            sent.fail(error);
        else
            sent.resume();
    });
    co_await sent;
}

QCoro::Task<WebSocketMessage> socketReceive(std::shared_ptr<WebSocket> socket)
{
    Waiter<WebSocketMessage> received;
    socket->receive([received](std::exception_ptr error, WebSocketMessage message) {
        if (error)
            received.fail(error);
        else
            received.resume(std::move(message));
    });
    co_return co_await received;
}

QString timeoutMessage(const QString &label, std::uint64_t timeoutSeconds)
{
    return label + QStringLiteral(" timed out (") + QString::number(timeoutSeconds) + QStringLiteral("s)");
}

namespace {

template<class T, class Operation>
QCoro::Task<ValueOf<T>> raceAgainstTimer(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds,
                                         QString label, CancellationToken token, Clock &clock, Operation operation)
{
    // Cancelling the caller closes the socket, which ends the pending operation.
    OnCancel closeOnCancel(token, [socket] { socket->close(WebSocketCloseCode::goingAway); });

    auto timer = [socket, timeoutSeconds, label, &clock](CancellationToken timerToken) -> QCoro::Task<T> {
        co_await sleepFor(clock, secondsDuration(timeoutSeconds), timerToken);
        socket->close(WebSocketCloseCode::goingAway);
        throw VelmoError::asrFailed(timeoutMessage(label, timeoutSeconds));
    };
    co_return co_await raceBoth(token, std::move(operation), std::move(timer));
}

} // namespace

QCoro::Task<void> sendWithTimeout(WebSocketMessage message, std::shared_ptr<WebSocket> socket,
                                  std::uint64_t timeoutSeconds, QString label, CancellationToken token, Clock &clock)
{
    auto send = [socket, message = std::move(message)](CancellationToken) -> QCoro::Task<void> {
        co_await socketSend(socket, message);
    };
    co_await raceAgainstTimer<void>(socket, timeoutSeconds, std::move(label), token, clock, std::move(send));
}

QCoro::Task<WebSocketMessage> receiveWithTimeout(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds,
                                                 QString label, CancellationToken token, Clock &clock)
{
    auto receive = [socket](CancellationToken) -> QCoro::Task<WebSocketMessage> {
        co_return co_await socketReceive(socket);
    };
    co_return co_await raceAgainstTimer<WebSocketMessage>(socket, timeoutSeconds, std::move(label), token, clock,
                                                          std::move(receive));
}

} // namespace Velmo
