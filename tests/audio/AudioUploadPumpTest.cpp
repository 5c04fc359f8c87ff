#include "audio/AudioUploadPump.h"
#include "foundation/VelmoError.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <mutex>
#include <thread>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;
using Code = AudioUploadPumpError::Code;

namespace {

// Records what the consumer received; can be told to fail or to stall.
struct Sink {
    std::mutex mutex;
    std::vector<QByteArray> packets;
    std::vector<std::exception_ptr> errors;
    std::exception_ptr failWith;
    Waiter<void> stall; // a consumer that never finishes until resumed
    std::atomic<bool> stalls = false;
    std::atomic<int> sendsStarted = 0;

    AudioUploadPump::Consumer consumer()
    {
        return [this](QByteArray packet, CancellationToken) -> QCoro::Task<void> {
            ++sendsStarted;
            if (failWith)
                std::rethrow_exception(failWith);
            if (stalls)
                co_await stall;
            std::lock_guard lock(mutex);
            packets.push_back(std::move(packet));
        };
    }
    AudioUploadPump::ErrorHandler onError()
    {
        return [this](std::exception_ptr error) -> QCoro::Task<void> {
            std::lock_guard lock(mutex);
            errors.push_back(error);
            co_return;
        };
    }
    size_t packetCount()
    {
        std::lock_guard lock(mutex);
        return packets.size();
    }
};

QByteArray bytes(qsizetype n, char fill = 'a')
{
    return QByteArray(n, fill);
}

std::optional<Code> pumpCode(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AudioUploadPumpError &e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

// One packet queued on a pump in virtual time, its consumer stuck in the send until
// `sink.stall` is resumed.
struct StalledSend {
    ManualClock clock;
    Sink sink;
    std::shared_ptr<AudioUploadPump> pump;

    StalledSend()
        : pump(AudioUploadPump::create(524288, clock))
    {
        sink.stalls = true;
        EXPECT_TRUE(pump->append(bytes(4096)));
        pump->bind(sink.consumer(), sink.onError());
    }

    // The consumer sends on another thread: true once it is stuck in its send and the
    // drain's timer runs, the moment from which virtual time may move.
    bool waitForTheStuckSend()
    {
        return waitUntil([this] { return sink.sendsStarted == 1 && clock.pendingTimers() == 1; });
    }
};

auto drainTask(const std::shared_ptr<AudioUploadPump> &pump, int *timeouts = nullptr, Clock::Duration timeout = 10s)
{
    return start([pump, timeouts, timeout](CancellationToken token) -> QCoro::Task<void> {
        co_await pump->drain(
            timeout,
            [timeouts]() -> QCoro::Task<void> {
                if (timeouts)
                    ++*timeouts;
                co_return;
            },
            token);
    });
}

} // namespace

TEST(AudioUploadPump, LimitsAndQueueCapacity)
{
    struct Case {
        qint64 requested, maximum, capacity;
    } cases[] = {{-5, 4096, 1}, {0, 4096, 1}, {4096, 4096, 1}, {4097, 4097, 2}, {524288, 524288, 128}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested);
        auto pump = AudioUploadPump::create(c.requested);
        EXPECT_EQ(pump->maximumBufferedBytes(), c.maximum);
        EXPECT_EQ(pump->queueCapacity(), c.capacity);
    }
}

TEST(AudioUploadPump, CutsPacketsAndFlushesTheShortTailOnFinish)
{
    Sink sink;
    auto pump = AudioUploadPump::create(524288);
    ASSERT_TRUE(pump->append(bytes(10000)));
    EXPECT_EQ(pump->queuedBytes(), 10000);
    pump->bind(sink.consumer(), sink.onError());
    auto drain = drainTask(pump);
    EXPECT_TRUE(finish(drain).isSuccess());
    ASSERT_EQ(sink.packets.size(), 3u);
    EXPECT_EQ(sink.packets[0].size(), 4096);
    EXPECT_EQ(sink.packets[1].size(), 4096);
    EXPECT_EQ(sink.packets[2].size(), 1808);
    EXPECT_EQ(pump->acceptedBytes(), 10000);
    EXPECT_EQ(pump->queuedBytes(), 0);
    EXPECT_TRUE(sink.errors.empty());
}

TEST(AudioUploadPump, KeepsByteOrderAcrossOddChunks)
{
    Sink sink;
    auto pump = AudioUploadPump::create(524288);
    QByteArray all;
    for (int i = 0; i < 50; ++i) {
        QByteArray chunk(i * 37 + 1, char(i));
        all += chunk;
        ASSERT_TRUE(pump->append(chunk));
    }
    pump->bind(sink.consumer(), sink.onError());
    EXPECT_TRUE(finish(drainTask(pump)).isSuccess());
    EXPECT_EQ(sink.packets.size(), size_t((all.size() + 4095) / 4096));
    EXPECT_EQ(sink.packets.front().size(), 4096);
    EXPECT_EQ(std::accumulate(sink.packets.begin(), sink.packets.end(), QByteArray()), all);
}

TEST(AudioUploadPump, RefusesTheChunkThatOverflowsAndTellsTheConsumer)
{
    Sink sink;
    auto pump = AudioUploadPump::create(524288);
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(pump->append(bytes(4096))) << i;
    EXPECT_EQ(pump->queuedBytes(), 524288);
    EXPECT_FALSE(pump->append(bytes(1)));
    EXPECT_FALSE(pump->append(bytes(10)));                  // failed is final
    EXPECT_TRUE(pump->append(QByteArray()));                // empty chunks are always fine
    EXPECT_EQ(pump->acceptedBytes(), 524288);               // survives the failure
    EXPECT_EQ(pump->queuedBytes(), 0);

    // Nothing was bound before the failure: binding now is refused.
    try {
        pump->bind(sink.consumer(), sink.onError());
        FAIL() << "bind after overflow must throw";
    } catch (const AudioUploadPumpError &e) {
        EXPECT_EQ(e.code(), Code::overflow);
    }
    EXPECT_EQ(pumpCode(finish(drainTask(pump)).error()), Code::overflow);
}

TEST(AudioUploadPump, BoundConsumerSendsQueuedPacketsThenGetsOverflow)
{
    Sink sink;
    sink.stalls = true;
    auto pump = AudioUploadPump::create(4 * 4096);
    pump->bind(sink.consumer(), sink.onError());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pump->append(bytes(4096)));
    ASSERT_FALSE(pump->append(bytes(1))); // over the limit while the consumer is stalled
    sink.stalls = false;
    sink.stall.resume();
    ASSERT_TRUE(waitUntil([&] { std::lock_guard lock(sink.mutex); return !sink.errors.empty(); }));
    EXPECT_EQ(pumpCode(sink.errors.front()), Code::overflow);
    EXPECT_EQ(sink.packetCount(), 4u); // every packet queued before the failure was sent
}

TEST(AudioUploadPump, QueuedBytesFallAsTheConsumerSends)
{
    Sink sink;
    auto pump = AudioUploadPump::create(524288);
    ASSERT_TRUE(pump->append(bytes(4096 * 3 + 100)));
    pump->bind(sink.consumer(), sink.onError());
    ASSERT_TRUE(waitUntil([&] { return sink.packetCount() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return pump->queuedBytes() == 100; }));
    // A second bind is ignored; the first consumer keeps running.
    Sink other;
    pump->bind(other.consumer(), other.onError());
    ASSERT_TRUE(pump->append(bytes(4096 - 100)));
    ASSERT_TRUE(waitUntil([&] { return sink.packetCount() == 4; }));
    EXPECT_EQ(other.packetCount(), 0u);
    pump->cancel();
}

TEST(AudioUploadPump, DrainAndFinishOnEachState)
{
    // Drain without bind: input closed, notBound.
    {
        auto pump = AudioUploadPump::create(524288);
        ASSERT_TRUE(pump->append(bytes(100)));
        EXPECT_EQ(pumpCode(finish(drainTask(pump)).error()), Code::notBound);
        EXPECT_FALSE(pump->append(bytes(100)));
    }
    // Cancel then drain: overflow; cancelling twice changes nothing else.
    {
        Sink sink;
        auto pump = AudioUploadPump::create(524288);
        pump->bind(sink.consumer(), sink.onError());
        pump->cancel();
        pump->cancel();
        EXPECT_EQ(pumpCode(finish(drainTask(pump)).error()), Code::overflow);
        settle();
        EXPECT_TRUE(sink.errors.empty()); // cancellation is never reported as an error
    }
    // finishInput on a failed pump sends nothing.
    {
        Sink sink;
        auto pump = AudioUploadPump::create(4096);
        ASSERT_TRUE(pump->append(bytes(100)));
        ASSERT_FALSE(pump->append(bytes(4096)));
        pump->finishInput();
        EXPECT_EQ(sink.packetCount(), 0u);
    }
}

TEST(AudioUploadPump, ConsumerErrorsReachOnErrorButCancellationDoesNot)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool reported;
    } cases[] = {
        {"consumer failure", std::make_exception_ptr(VelmoError::asrFailed("send failed")), true},
        {"consumer cancelled", std::make_exception_ptr(CancelledError()), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        sink.failWith = c.error;
        auto pump = AudioUploadPump::create(524288);
        ASSERT_TRUE(pump->append(bytes(5000)));
        pump->bind(sink.consumer(), sink.onError());
        auto outcome = finish(drainTask(pump));
        ASSERT_FALSE(outcome.isSuccess());
        EXPECT_EQ(sink.errors.size(), c.reported ? 1u : 0u);
        if (c.reported)
            EXPECT_THROW(outcome.take(), VelmoError);
        else
            EXPECT_TRUE(isCancellation(outcome.error()));
        // A consumer failure does not fail the pump's input side... but its input is closed
        // by the drain's finish, so appends are refused from here on.
        EXPECT_FALSE(pump->append(bytes(1)));
    }
}

TEST(AudioUploadPump, DrainTimeoutCallsOnTimeoutOnceAndCancelsTheConsumer)
{
    StalledSend f;
    auto &[clock, sink, pump] = f;
    int timeouts = 0;
    auto drain = drainTask(pump, &timeouts);
    ASSERT_TRUE(f.waitForTheStuckSend());
    clock.advance(9999ms);
    EXPECT_FALSE(drain.isFinished());
    clock.advance(1ms);
    settle();
    // The consumer is stuck in its send: drain returns only once the consumer task ends.
    EXPECT_FALSE(drain.isFinished());
    EXPECT_EQ(timeouts, 1);
    sink.stall.resume();
    EXPECT_EQ(pumpCode(finish(drain).error()), Code::drainTimedOut);
    EXPECT_EQ(timeouts, 1);
    EXPECT_TRUE(sink.errors.empty());
}

TEST(AudioUploadPump, AConsumerThatFinishesWhileOnTimeoutRunsStillTimesOut)
{
    StalledSend f;
    auto &[clock, sink, pump] = f;
    // onTimeout unblocks the send (as closing the socket would) and takes its time to end.
    int timeouts = 0;
    Waiter<void> onTimeoutMayEnd;
    auto onTimeout = [&]() -> QCoro::Task<void> {
        ++timeouts;
        sink.stall.resume();
        co_await onTimeoutMayEnd;
    };
    auto drain = start([&](CancellationToken token) -> QCoro::Task<void> { co_await pump->drain(10s, onTimeout, token); });
    ASSERT_TRUE(f.waitForTheStuckSend());
    clock.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return sink.packetCount() == 1; }));
    settle();
    EXPECT_FALSE(drain.isFinished()); // onTimeout has not ended yet
    onTimeoutMayEnd.resume();
    const auto outcome = finish(drain);
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(pumpCode(outcome.error()), Code::drainTimedOut);
    EXPECT_EQ(timeouts, 1);
    EXPECT_TRUE(sink.errors.empty());
}

TEST(AudioUploadPump, CancellingTheDrainCancelsTheConsumer)
{
    StalledSend f;
    auto &[clock, sink, pump] = f;
    auto drain = drainTask(pump);
    ASSERT_TRUE(f.waitForTheStuckSend());
    drain.cancel();
    settle();
    sink.stall.resume();
    EXPECT_TRUE(isCancellation(finish(drain).error()));
    EXPECT_TRUE(sink.errors.empty());
}

// Runs under ThreadSanitizer in CI: the capture thread appends 20 ms chunks while the
// consumer sends on the background executor and the main thread drains.
TEST(AudioUploadPumpConcurrency, ProducerThreadAndConsumerTaskHandOverEveryByte)
{
    ManualClock clock; // never advanced: the drain cannot time out
    Sink sink;
    auto pump = AudioUploadPump::create(524288, clock);
    pump->bind(sink.consumer(), sink.onError());
    constexpr int chunkBytes = 640; // 20 ms of 16 kHz mono 16-bit audio
    constexpr int chunks = 2000;
    std::atomic<int> refused = 0;
    std::thread producer([&] {
        for (int i = 0; i < chunks; ++i) {
            // Faster than real time, but never so far ahead that the limit is reached.
            while (pump->queuedBytes() > pump->maximumBufferedBytes() / 2)
                std::this_thread::yield();
            if (!pump->append(QByteArray(chunkBytes, char(i))))
                ++refused;
        }
    });
    producer.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(finish(drainTask(pump)).isSuccess());
    qint64 total = 0;
    for (const auto &packet : sink.packets)
        total += packet.size();
    EXPECT_EQ(total, qint64(chunkBytes) * chunks);
    EXPECT_EQ(sink.packets.size(), size_t((total + 4095) / 4096));
    EXPECT_EQ(pump->queuedBytes(), 0);
}

TEST(AudioUploadPumpConcurrency, CancelWhileProducing)
{
    Sink sink;
    auto pump = AudioUploadPump::create(524288);
    pump->bind(sink.consumer(), sink.onError());
    std::thread producer([&] {
        for (int i = 0; i < 5000; ++i) {
            // Never up to the limit: an overflow before the cancel is a real error, not this test's.
            while (pump->queuedBytes() > pump->maximumBufferedBytes() / 2)
                std::this_thread::yield();
            pump->append(QByteArray(640, 'x'));
        }
    });
    pump->cancel();
    producer.join();
    EXPECT_FALSE(pump->append(QByteArray(640, 'x')));
    settle();
    EXPECT_TRUE(sink.errors.empty());
}
