#include "foundation/Executor.h"
#include "support/EventLoop.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace Velmo;
using namespace Velmo::Testing;

// The last reference to an executor can be dropped by one of its own jobs (a coroutine
// frame ending there). The executor must still end and join its thread.
TEST(ExecutorLifetime, ReleasedByItsOwnJobStillJoinsItsThread)
{
    const int before = Executor::liveWorkerThreads();
    std::atomic<QThread *> releasedOn = nullptr;
    std::atomic<bool> testReleased = false;
    QThread *workerThread = nullptr;
    {
        auto worker = Executor::create("Velmo.Test.SelfRelease");
        workerThread = worker->thread();
        EXPECT_EQ(Executor::liveWorkerThreads(), before + 1);
        worker->post([&releasedOn, &testReleased, keep = worker]() mutable {
            while (!testReleased)
                QThread::yieldCurrentThread();
            keep.reset(); // the last reference, dropped on the executor's own thread
            releasedOn = QThread::currentThread();
        });
    }
    testReleased = true;
    ASSERT_TRUE(waitUntil([&] { return releasedOn.load() != nullptr; }));
    EXPECT_EQ(releasedOn.load(), workerThread);
    EXPECT_TRUE(waitUntil([&] { return Executor::liveWorkerThreads() == before; }));
}

TEST(ExecutorLifetime, ReleasedByTheTestJoinsItsThread)
{
    const int before = Executor::liveWorkerThreads();
    auto worker = Executor::create("Velmo.Test.Release");
    std::atomic<bool> ran = false;
    worker->post([&ran] { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    worker.reset(); // its job may still hold it for a moment: then its own thread releases it
    EXPECT_TRUE(waitUntil([&] { return Executor::liveWorkerThreads() == before; }));
}
