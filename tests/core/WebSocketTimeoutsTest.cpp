/*
 * Tests sendWithTimeout and receiveWithTimeout, which race one socket operation against a timer on
 * a manual clock. The fixture starts either operation with a 10-second limit on an in-memory
 * socket whose sends can be held and whose incoming messages the test pushes. A finished operation
 * leaves the socket open and no timer pending. A firing timer closes the socket with code 1001 and
 * fails with a labelled asrFailed error. Caller cancellation closes the socket without becoming a
 * VelmoError, and socket errors pass through as they are.
 */
#include "core/WebSocketTimeouts.h"
#include "foundation/VelmoError.h"
#include "platform/InMemoryWebSocket.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

struct Fixture {
    ManualClock clock;
    std::shared_ptr<InMemoryWebSocket> socket = std::make_shared<InMemoryWebSocket>();

    // The label only shapes the timeout message; tests that check the message pass their own.
    TaskHandle<void> send(const QString &label = QStringLiteral("Doubao ASR audio send"))
    {
        return start([this, label](CancellationToken token) -> QCoro::Task<void> {
            co_await sendWithTimeout(WebSocketMessage::makeBinary("pcm"), socket, 10, label, token, clock);
        });
    }
    TaskHandle<WebSocketMessage> receive(const QString &label = QStringLiteral("Doubao ASR handshake"))
    {
        return start([this, label](CancellationToken token) -> QCoro::Task<WebSocketMessage> {
            co_return co_await receiveWithTimeout(socket, 10, label, token, clock);
        });
    }
};

// Rethrows the captured exception, checks that it is a VelmoError of the expected kind and returns
// its message. Any other exception records a failure and yields an empty string.
QString velmoMessage(const std::exception_ptr &error, VelmoError::Kind expectedKind)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &e) {
        EXPECT_EQ(e.kind(), expectedKind);
        return e.message();
    } catch (...) {
        ADD_FAILURE() << "not a VelmoError";
        return {};
    }
}

} // namespace

// The send is held for 9 of the 10 seconds, so the operation wins just before the timer. Its timer
// must then be gone, not left pending.
TEST(WebSocketTimeouts, SendThatCompletesFirstLeavesTheSocketOpenAndTheTimerGone)
{
    Fixture f;
    f.socket->holdSends(true);
    auto task = f.send();
    // settle() lets the coroutine reach the held send before the clock moves, so the timer is
    // already armed.
    settle();
    f.clock.advance(9s);
    EXPECT_FALSE(task.isFinished());
    f.socket->releaseSends();
    EXPECT_TRUE(finish(task).isSuccess());
    EXPECT_EQ(f.clock.pendingTimers(), 0);
    EXPECT_FALSE(f.socket->isClosed());
    ASSERT_EQ(f.socket->sentMessages().size(), 1u);
    EXPECT_EQ(f.socket->sentMessages()[0], WebSocketMessage::makeBinary("pcm"));
}

TEST(WebSocketTimeouts, ReceiveReturnsTheMessage)
{
    Fixture f;
    auto task = f.receive();
    settle();
    f.socket->pushToClient(WebSocketMessage::makeText("{\"type\":\"session.created\"}"));
    EXPECT_EQ(finish(task).take().text, "{\"type\":\"session.created\"}");
    EXPECT_FALSE(f.socket->isClosed());
}

// Advancing exactly 10 s fires the timer for both a held send and a receive that never gets a
// message. The error text is the label followed by " timed out (10s)", and the socket is closed
// with 1001. No receive or send is left pending afterwards.
TEST(WebSocketTimeouts, TimerWinsClosesWith1001AndFailsWithTheLabelledMessage)
{
    struct Case {
        const char *label;
        bool isSend;
    } cases[] = {{"Doubao ASR handshake", false}, {"Qwen Omni response send", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.socket->holdSends(true);
        auto outcome = [&] {
            if (c.isSend) {
                auto task = f.send(c.label);
                settle();
                f.clock.advance(10s);
                return finish(task).error();
            }
            auto task = f.receive(c.label);
            settle();
            f.clock.advance(10s);
            return finish(task).error();
        }();
        EXPECT_EQ(velmoMessage(outcome, VelmoError::Kind::asrFailed), QString(c.label) + " timed out (10s)");
        EXPECT_EQ(f.socket->closeCode(), 1001);
        EXPECT_FALSE(f.socket->hasPendingReceive()); // the operation side has ended too
        EXPECT_EQ(f.socket->pendingSendCount(), 0);
    }
}

// Stop is requested before the call, so the socket is closed with 1001 before the send runs and
// nothing is sent. The task fails with whichever child error comes first, and no timer is left.
TEST(WebSocketTimeouts, CallerCancelledBeforeTheCallClosesTheSocketFirst)
{
    Fixture f;
    CancellationSource source;
    source.request_stop();
    auto task = start([&](CancellationToken) -> QCoro::Task<void> {
        co_await sendWithTimeout(WebSocketMessage::makeText("x"), f.socket, 10, "Qwen ASR event send", source.get_token(),
                                 f.clock);
    });
    auto error = finish(task).error();
    EXPECT_EQ(f.socket->closeCode(), 1001);
    EXPECT_TRUE(f.socket->sentMessages().empty()); // closed before the send child ran
    // The first child error: the operation's socket error or the timer's cancellation.
    EXPECT_TRUE(isCancellation(error) || [&] {
        try { std::rethrow_exception(error); } catch (const WebSocketError &) { return true; } catch (...) { return false; }
    }());
    EXPECT_EQ(f.clock.pendingTimers(), 0);
}

// Cancelling a receive that is already waiting closes the socket with 1001. The task ends only
// once the pending receive and the timer are both gone.
TEST(WebSocketTimeouts, CallerCancelledWhileWaitingClosesAtOnceAndEndsAfterBothSides)
{
    Fixture f;
    auto task = f.receive();
    settle();
    EXPECT_TRUE(f.socket->hasPendingReceive());
    // The stop reaches receiveWithTimeout through the token the fixture passed in.
    task.cancel();
    auto error = finish(task).error();
    EXPECT_EQ(f.socket->closeCode(), 1001);
    EXPECT_FALSE(f.socket->hasPendingReceive());
    EXPECT_EQ(f.clock.pendingTimers(), 0);
    // Never turned into a VelmoError: either the timer's cancellation or the socket's error.
    EXPECT_THROW(std::rethrow_exception(error), std::exception);
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &) {
        ADD_FAILURE() << "cancellation became a VelmoError";
    } catch (...) {
    }
}

// A socket already closed with code 1000 makes the send fail with the socket's own WebSocketError
// rather than a timeout error.
TEST(WebSocketTimeouts, SocketErrorsPassThroughUnwrapped)
{
    Fixture f;
    f.socket->close(1000);
    auto task = f.send();
    auto error = finish(task).error();
    EXPECT_THROW(std::rethrow_exception(error), WebSocketError);
    EXPECT_EQ(f.socket->closeCalls(), std::vector<int>{1000}); // the timer never closed it again
}

// timeoutMessage appends the seconds even when they are zero. secondsDuration clamps a second
// count too large for Clock::Duration to its maximum instead of overflowing.
TEST(WebSocketTimeouts, TimeoutMessageFormat)
{
    EXPECT_EQ(timeoutMessage("Qwen ASR session.created", 10), "Qwen ASR session.created timed out (10s)");
    EXPECT_EQ(timeoutMessage("x", 0), "x timed out (0s)");
    EXPECT_EQ(secondsDuration(18446744073ULL * 10), Clock::Duration::max());
}
