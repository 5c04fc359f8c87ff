// Test entry: an application object (a headless GUI one when the tests link Qt GUI) so
// that Qt objects, timers and posted jobs work, and the text catalogue is installed so
// error descriptions read as users see them.
#include "foundation/Executor.h"
#include "foundation/Localization.h"
#include "support/EventLoop.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>

namespace {

// After each test, give the worker threads it started time to wind down and be joined
// (an executor whose last reference a job of its own drops is joined by the main thread),
// as the application's event loop would, so no test leaves running threads to the next.
class WorkerThreadsJoined : public ::testing::EmptyTestEventListener {
    int m_before = 0;
    void OnTestStart(const ::testing::TestInfo &) override { m_before = Velmo::Executor::liveWorkerThreads(); }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        Velmo::Testing::waitUntil([this] { return Velmo::Executor::liveWorkerThreads() <= m_before; }, 2000);
    }
};

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    Velmo::installLocalization();
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkerThreadsJoined);
    return RUN_ALL_TESTS();
}
