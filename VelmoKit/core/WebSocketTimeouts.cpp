#include "core/WebSocketTimeouts.h"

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

// The operation against a timer on `clock`. The timer is a plain one, not a task of its
// own: the operation wins nearly always (each audio packet's send), and a cancelled timer
// task would end by throwing. Firing, it closes the socket, which ends the operation too.
template<class T, class Operation>
QCoro::Task<T> raceAgainstTimer(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds, QString label,
                                CancellationToken token, Clock &clock, Operation operation)
{
    // Cancelling the caller closes the socket, which ends the pending operation.
    OnCancel closeOnCancel(token, [socket] { socket->close(WebSocketCloseCode::goingAway); });
    throwIfCancelled(token);

    const auto timedOut = std::make_shared<bool>(false); // touched on this executor only
    const std::uint64_t timer =
        clock.startTimer(secondsDuration(timeoutSeconds), Executor::here(), [socket, timedOut] {
            *timedOut = true;
            socket->close(WebSocketCloseCode::goingAway);
        });
    std::optional<ValueOf<T>> value;
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            value.emplace();
        } else {
            value.emplace(co_await operation());
        }
    } catch (...) {
        error = std::current_exception();
    }
    clock.cancelTimer(timer);

    if (*timedOut)
        throw VelmoError::asrFailed(timeoutMessage(label, timeoutSeconds));
    if (error && token.stop_requested())
        throw CancelledError();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

} // namespace

QCoro::Task<void> sendWithTimeout(WebSocketMessage message, std::shared_ptr<WebSocket> socket,
                                  std::uint64_t timeoutSeconds, QString label, CancellationToken token, Clock &clock)
{
    co_await raceAgainstTimer<void>(socket, timeoutSeconds, std::move(label), token, clock,
                                    [&] { return socketSend(socket, std::move(message)); });
}

QCoro::Task<WebSocketMessage> receiveWithTimeout(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds,
                                                 QString label, CancellationToken token, Clock &clock)
{
    co_return co_await raceAgainstTimer<WebSocketMessage>(socket, timeoutSeconds, std::move(label), token, clock,
                                                          [&] { return socketReceive(socket); });
}

} // namespace Velmo
