// The pieces every recogniser client shares: the grant cache, the generation guard and the
// partial-transcript stream.
#include "foundation/VelmoError.h"
#include "providers/ConnectionGeneration.h"
#include "providers/PartialTranscriptStream.h"
#include "providers/SessionGrantCache.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

// expiresAt is in seconds since the epoch, compared against the manual clock's now.
struct Grant {
    QString url;
    qint64 expiresAt = 0;
};

// A grant cache on a worker executor whose fetches the test answers one by one.
struct GrantCacheFixture : ::testing::Test {
    // fetches and pending are written from the executor's thread while the test thread reads them,
    // so every access goes through mutex.
    ManualClock clock;
    std::shared_ptr<Executor> executor = Executor::create("Velmo.Test.GrantCache");
    int fetches = 0;
    // The waiters are kept in fetch order, so answer(i) and failFetch(i) refer to the i-th fetch
    // ever started.
    std::vector<Waiter<Grant>> pending;
    std::mutex mutex;
    std::unique_ptr<SessionGrantCache<Grant>> cache;

    GrantCacheFixture()
    {
        // Each fetch registers its waiter and then suspends until the test resumes it. If its
        // token is cancelled, OnCancel fails that waiter with CancelledError, and the suspended
        // fetch ends cancelled.
        cache = std::make_unique<SessionGrantCache<Grant>>(executor, clock, [this](CancellationToken token) -> QCoro::Task<Grant> {
            Waiter<Grant> answer;
            {
                std::lock_guard lock(mutex);
                ++fetches;
                pending.push_back(answer);
            }
            OnCancel onCancel(token, [answer] { answer.fail(CancelledError()); });
            co_return co_await answer;
        });
    }
    ~GrantCacheFixture() override
    {
        // The cache belongs to the executor; let it go there.
        executor->post([c = cache.release()] { delete c; });
    }

    qint64 nowPlus(int seconds) const { return clock.now().toSecsSinceEpoch() + seconds; }

    // The cache is used only on its executor, so each resolution is spawned there.
    TaskHandle<Grant> resolve()
    {
        return spawnTask(executor, [this](CancellationToken token) { return cache->resolve(token); });
    }
    int fetchCount()
    {
        std::lock_guard lock(mutex);
        return fetches;
    }
    // Waits until the index-th fetch has started, so the answer never arrives before its waiter
    // exists.
    void answer(int index, Grant grant)
    {
        ASSERT_TRUE(waitUntil([&] { std::lock_guard lock(mutex); return int(pending.size()) > index; }));
        std::lock_guard lock(mutex);
        pending[index].resume(grant);
    }
    void failFetch(int index)
    {
        ASSERT_TRUE(waitUntil([&] { std::lock_guard lock(mutex); return int(pending.size()) > index; }));
        std::lock_guard lock(mutex);
        pending[index].fail(VelmoError::networkError("offline"));
    }
    // Runs fn on the executor and blocks the test thread until its value comes back. The [&]
    // capture relies on finish waiting for the posted call to resume done.
    template<class Fn>
    auto onExecutor(Fn fn)
    {
        Waiter<decltype(fn())> done;
        executor->post([&, done] { done.resume(fn()); });
        auto task = start([done](CancellationToken) -> QCoro::Task<decltype(fn())> { co_return co_await done; });
        return finish(task).take();
    }
};

} // namespace

TEST_F(GrantCacheFixture, ConcurrentResolutionsShareOneFetchAndCacheItsGrant)
{
    // Both resolutions start before any answer, so the second must join the first one's fetch.
    auto first = resolve();
    auto second = resolve();
    answer(0, {"wss://a", nowPlus(600)});
    EXPECT_EQ(finish(first).take().url, "wss://a");
    EXPECT_EQ(finish(second).take().url, "wss://a");
    EXPECT_EQ(fetchCount(), 1);

    // Reused while it has more than the margin left; no new request, and the cached grant
    // stays intact for the next caller.
    EXPECT_EQ(finish(resolve()).take().url, "wss://a");
    EXPECT_EQ(finish(resolve()).take().url, "wss://a");
    EXPECT_EQ(fetchCount(), 1);
    EXPECT_FALSE(onExecutor([&] { return cache->isFetching(); }));
}

TEST_F(GrantCacheFixture, GrantIsReusedOnlyWhileMoreThanTheMarginRemains)
{
    struct Case {
        int secondsLeft;
        bool fetchesAgain;
    };
    // 16 seconds left is reused, while 15 or fewer, including an expired grant, triggers a new
    // fetch. A grant is reused only with more than 15 seconds remaining.
    for (const Case c : {Case{16, false}, Case{15, true}, Case{3, true}, Case{-5, true}}) {
        SCOPED_TRACE(c.secondsLeft);
        const int before = fetchCount();
        onExecutor([&] { cache->seed({"wss://seeded", nowPlus(c.secondsLeft)}); return 0; });
        auto task = resolve();
        if (c.fetchesAgain)
            answer(before, {"wss://fresh", nowPlus(600)});
        EXPECT_EQ(finish(task).take().url, c.fetchesAgain ? "wss://fresh" : "wss://seeded");
        EXPECT_EQ(fetchCount(), before + (c.fetchesAgain ? 1 : 0));
    }
}

TEST_F(GrantCacheFixture, FailedFetchCachesNothingAndTheNextResolutionAsksAgain)
{
    // The seeded grant has only 10 seconds left, under the margin, so the resolution fetches. When
    // that fetch fails, the old entry must still be cached.
    onExecutor([&] { cache->seed({"wss://old", nowPlus(10)}); return 0; });
    auto failing = resolve();
    failFetch(0);
    EXPECT_THROW(finish(failing).take(), VelmoError);
    EXPECT_EQ(onExecutor([&] { return cache->cachedSession()->url; }), "wss://old");

    // The retry is the second fetch, at index 1.
    auto retry = resolve();
    answer(1, {"wss://new", nowPlus(600)});
    EXPECT_EQ(finish(retry).take().url, "wss://new");
    EXPECT_EQ(fetchCount(), 2);
}

TEST_F(GrantCacheFixture, CancellingOneWaiterCancelsTheSharedFetchForAll)
{
    auto first = resolve();
    auto second = resolve();
    ASSERT_TRUE(waitUntil([&] { return fetchCount() == 1; }));
    // Cancelling only the second waiter ends the shared fetch, so the first also ends cancelled
    // and nothing is left fetching.
    second.cancel();
    EXPECT_TRUE(isCancellation(finish(first).error()));
    EXPECT_TRUE(isCancellation(finish(second).error()));
    EXPECT_FALSE(onExecutor([&] { return cache->isFetching(); }));

    // The next resolution starts a new fetch instead of reusing the cancelled one.
    auto next = resolve();
    answer(1, {"wss://b", nowPlus(600)});
    EXPECT_EQ(finish(next).take().url, "wss://b");
}

TEST(ConnectionGeneration, ARaiseMakesEarlierGenerationsStale)
{
    ConnectionGeneration generation;
    const auto mine = generation.raise();
    EXPECT_NO_THROW(generation.throwIfStale(mine));
    // A raise makes every earlier value stale, so throwIfStale now throws CancelledError for it.
    generation.raise();
    EXPECT_THROW(generation.throwIfStale(mine), CancelledError);
}

TEST(PartialTranscriptStream, DeliversTextsInOrderThenEndsAndDropsLateTexts)
{
    auto [stream, continuation] = PartialTranscriptStream::make();
    // These two texts are buffered before any reader exists and must still arrive first.
    continuation.yield("he");
    continuation.yield("hello");
    auto reader = start([stream = stream](CancellationToken token) mutable -> QCoro::Task<QStringList> {
        QStringList seen;
        while (auto text = co_await stream.next(token))
            seen << *text;
        co_return seen;
    });
    // Lets the reader drain the buffer before the later yields. A yield after finish is dropped.
    settle();
    continuation.yield("hello world");
    continuation.finish();
    continuation.yield("dropped");
    EXPECT_EQ(finish(reader).take(), (QStringList{"he", "hello", "hello world"}));
}

TEST(PartialTranscriptStream, CancelledIterationTellsTheSenderOnceButANormalEndDoesNot)
{
    int terminations = 0;
    auto [stream, continuation] = PartialTranscriptStream::make();
    continuation.onTermination([&] { ++terminations; });
    auto reader = start([stream = stream](CancellationToken token) mutable -> QCoro::Task<void> {
        while (co_await stream.next(token)) {
        }
    });
    settle();
    // Cancelling the reader fires the termination callback once; the later finish does not fire it
    // again.
    reader.cancel();
    EXPECT_TRUE(isCancellation(finish(reader).error()));
    continuation.finish();
    EXPECT_EQ(terminations, 1);

    // A stream that finishes normally and is then drained never calls its termination callback, so
    // the count stays 1.
    auto [ended, endedContinuation] = PartialTranscriptStream::make();
    endedContinuation.onTermination([&] { ++terminations; });
    endedContinuation.finish();
    auto drained = start([stream = ended](CancellationToken token) mutable -> QCoro::Task<void> {
        while (co_await stream.next(token)) {
        }
    });
    finish(drained);
    EXPECT_EQ(terminations, 1);
}
