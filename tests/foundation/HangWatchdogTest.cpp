// The test programs' hang watchdog: a main thread blocked where no guard of the test can
// run still ends in a failure that names what hung and shows where the thread waits.
#include "support/HangWatchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Velmo::Testing;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

[[gnu::noinline]] void waitOnALockNobodyReleases()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    for (;;)
        never.wait(lock);
}

TEST(HangWatchdog, ABlockedMainThreadEndsTheProgramNamingTheHangAndWhereItWaits)
{
    // The program under test has Qt's threads running: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HangWatchdog watchdog(std::chrono::seconds(1), "the blocked wait");
            waitOnALockNobodyReleases();
        },
        AllOf(HasSubstr("HANG: the blocked wait has not finished after 1 s"), HasSubstr("waitOnALockNobodyReleases"),
              HasSubstr("HANG: the blocked wait did not finish in 1 s; the test program ends here.")));
}

} // namespace
