// Test entry: an application object (a headless GUI one when the tests link Qt GUI) so
// that Qt objects, timers and posted jobs work, and the text catalogue is installed so
// error descriptions read as users see them.
#include "foundation/Executor.h"
#include "foundation/Localization.h"
#include "support/EventLoop.h"
#include "support/TestApplication.h"
#if defined(VELMO_X11_TESTS)
#include "support/x11/X11TestClient.h"
#endif

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Lets what a test left running wind down, as the application's event loop would: in
// rounds, main-thread work runs, every worker executor finishes the jobs queued on it (an
// executor whose last owner is one of those jobs goes with it) and the threads of the
// executors released meanwhile are joined; until no more worker threads run than before
// the test. Work handed back and forth between threads moves a step each round. It waits
// for work, never for time: executors the test made for good (shared ones made on first
// use) only cost a few empty rounds, and the deadline only keeps a hung test from hanging
// the run.
void windDownWorkerThreads(int threadsBefore)
{
    QDeadlineTimer deadline(10000);
    for (int round = 0; round < 50 && !deadline.hasExpired(); ++round) {
        if (Velmo::Executor::liveWorkerThreads() <= threadsBefore)
            return;
        Velmo::Testing::settle();
        QEventLoop loop;
        QPointer<QEventLoop> target(&loop);
        Velmo::Executor::afterQueuedWork([target] {
            Velmo::Executor::main()->post([target] {
                if (target)
                    target->quit();
            });
        });
        QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), &loop, &QEventLoop::quit);
        loop.exec();
        Velmo::Executor::joinReleasedThreads();
    }
}

// After each test, so that no test leaves running threads to the next.
class WorkerThreadsJoined : public ::testing::EmptyTestEventListener {
    int m_before = 0;
    void OnTestStart(const ::testing::TestInfo &) override { m_before = Velmo::Executor::liveWorkerThreads(); }
    void OnTestEnd(const ::testing::TestInfo &) override { windDownWorkerThreads(m_before); }
};

} // namespace

#ifdef VELMO_VIEW_LEAK_SUPPRESSIONS
// The view tests on the X server get the view tests' leak suppressions here: their ctest
// properties already carry the X platform's AddressSanitizer suppression, and a second
// environment entry does not survive the test discovery. Matching needs whole stacks.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" VELMO_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
}
#endif

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    useTheApplicationsRenderer();
    ::testing::InitGoogleTest(&argc, argv);
#if defined(VELMO_X11_TESTS)
    // Without its X server Qt's xcb platform aborts in the application's constructor. Listing
    // the tests needs no display; running them ends here, saying which display is missing.
    if (const auto unreachable = Velmo::Testing::unreachableX11Display()) {
        if (GTEST_FLAG_GET(list_tests))
            return RUN_ALL_TESTS();
        std::fprintf(stderr, "These tests run on an X server: %s\n", qPrintable(*unreachable));
        return 1;
    }
#endif
    TestApplication app(argc, argv);
    Velmo::installLocalization();
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkerThreadsJoined);
    return RUN_ALL_TESTS();
}
