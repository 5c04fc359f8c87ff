// Helpers for the recogniser client tests: server events from JSON text, the client's
// sent events read back, grants for the fake endpoints, outcomes as text and virtual time.
#pragma once

#include "core/RealtimeSession.h"
#include "foundation/Cancellation.h"
#include "foundation/Outcome.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"
#include "platform/InMemoryWebSocket.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace Velmo::Testing {

inline WebSocketMessage serverEvent(const char *json)
{
    return WebSocketMessage::makeText(QString::fromUtf8(json));
}

inline QJsonObject eventObject(const WebSocketMessage &message)
{
    return QJsonDocument::fromJson(message.isText() ? message.text.toUtf8() : message.data).object();
}

inline QStringList eventTypes(const std::vector<WebSocketMessage> &messages)
{
    QStringList types;
    for (const auto &message : messages)
        types << eventObject(message).value(QStringLiteral("type")).toString();
    return types;
}

inline QStringList sentTypes(const InMemoryWebSocket &socket)
{
    return eventTypes(socket.sentMessages());
}

inline RealtimeSessionResponse grantFor(const QString &url, qint64 expiresAt, const QString &provider = QStringLiteral("qwen"))
{
    return {url, expiresAt, provider, std::nullopt};
}

// "ok" for success, the VelmoError message, "cancelled", or "other: <what>".
template<class T>
std::string describe(const Outcome<T> &outcome)
{
    if (outcome.isSuccess())
        return "ok";
    try {
        std::rethrow_exception(outcome.error());
    } catch (const VelmoError &error) {
        return error.message().toStdString();
    } catch (const CancelledError &) {
        return "cancelled";
    } catch (const std::exception &error) {
        return std::string("other: ") + error.what();
    }
}

// Lets a client's executor run what was handed to it so far, `rounds` times over: work it
// posts to itself moves one step a round.
inline void letExecutorRun(const std::shared_ptr<Executor> &executor, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        Waiter<void> marker;
        executor->post([marker] { marker.resume(); });
        finish(start([marker](CancellationToken) -> QCoro::Task<void> { co_await marker; }));
    }
}

// Advances virtual time in small steps until `task` ends (the client registers its timers
// on its own thread, so a single jump could land before a timer exists).
template<class T>
Outcome<T> advanceUntilFinished(ManualClock &clock, const TaskHandle<T> &task)
{
    using namespace std::chrono_literals;
    const bool ended = waitUntil([&] {
        clock.advance(250ms);
        return task.isFinished();
    });
    if (!ended)
        throw std::runtime_error("task did not finish in virtual time");
    return task.outcome();
}

// A timer that must not fire before `wait`: just before, the task still runs; at `wait` it
// fails with `message`, after closing the socket with 1001 first.
inline void expectTimeout(ManualClock &clock, const TaskHandle<void> &task, std::chrono::milliseconds wait,
                          const std::string &message, const InMemoryWebSocket &socket)
{
    using namespace std::chrono_literals;
    clock.advance(wait - 1ms);
    settle();
    EXPECT_FALSE(task.isFinished());
    clock.advance(1ms);
    EXPECT_EQ(describe(finish(task)), message);
    ASSERT_FALSE(socket.closeCalls().empty());
    EXPECT_EQ(socket.closeCalls().front(), 1001);
}

} // namespace Velmo::Testing
