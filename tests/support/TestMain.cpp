// Test entry: an application object (a headless GUI one when the tests link Qt GUI) so
// that Qt objects, timers and posted jobs work, and the text catalogue is installed so
// error descriptions read as users see them.
#include "foundation/Executor.h"
#include "foundation/Localization.h"
#include "support/EventLoop.h"
#include "support/HangWatchdog.h"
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
#include <chrono>
#include <cstdio>
#include <string>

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

#if defined(VELMO_X11_TESTS)
// The X server is the whole run's: a test that failed while it held a key down must not
// leave it down for the tests after it.
class NoKeyLeftDown : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        if (const int released = Velmo::Testing::releaseKeysLeftDown())
            std::fprintf(stderr, "%s left %d key(s) down on the X server; released\n", test.name(), released);
    }
};
#endif

// Tells the hang watchdog which test runs, so a hang names it.
class HangWatchdogFollowsTests : public ::testing::EmptyTestEventListener {
public:
    explicit HangWatchdogFollowsTests(Velmo::Testing::HangWatchdog &watchdog)
        : m_watchdog(watchdog)
    {
    }

private:
    static std::string nameOf(const ::testing::TestInfo &test)
    {
        return std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestStart(const ::testing::TestInfo &test) override { m_watchdog.start("the test " + nameOf(test)); }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        m_watchdog.moveOn("winding down after the test " + nameOf(test));
    }

    Velmo::Testing::HangWatchdog &m_watchdog;
};

// ctest ends a test program after its timeout with no word of where it was; the watchdog
// ends it 25 s earlier (20 s for gdb to print the stacks, and some to spare), naming the test.
#ifndef VELMO_TEST_TIMEOUT_SECONDS
#define VELMO_TEST_TIMEOUT_SECONDS 600
#endif
constexpr std::chrono::seconds hangLimit{VELMO_TEST_TIMEOUT_SECONDS - 25};

} // namespace

#ifdef VELMO_VIEW_LEAK_SUPPRESSIONS
// The view tests on the X server get the view tests' leak suppressions here: their ctest
// properties already carry the X platform's AddressSanitizer suppression, and a second
// environment entry does not survive the test discovery. Matching needs whole stacks.
extern "C" const char *__lsan_default_options()
{
    return VELMO_LSAN_OPTIONS;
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
    Velmo::Testing::HangWatchdog watchdog(hangLimit, "starting the test program");
    TestApplication app(argc, argv);
    // Made here, on the main thread, as the application makes it. Made first by a worker
    // instead (an executor destroyed from its own thread posts to the main one), its context
    // object would be built on that thread and reach this one through Qt's lock alone, which
    // ThreadSanitizer cannot see: the test loop's frame watch reads it.
    Velmo::Executor::main();
    Velmo::installLocalization();
    auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new WorkerThreadsJoined);
#if defined(VELMO_X11_TESTS)
    listeners.Append(new NoKeyLeftDown);
#endif
    // Appended last, so it hears of a test's end before the threads are wound down.
    listeners.Append(new HangWatchdogFollowsTests(watchdog));
    const int result = RUN_ALL_TESTS();
    watchdog.moveOn("ending the test program");
    return result;
}
