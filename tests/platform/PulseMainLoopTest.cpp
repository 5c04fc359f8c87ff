// The audio client's main loop on its own thread: a callback that holds the next poll back
// paces the loop's wakes however often its input comes, loses none of it, and keeps the
// lock free meanwhile for the threads that need it (a stream's teardown, a device list).
#include "platform/linux/PulseMainLoop.h"

#include <pulse/mainloop-api.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Velmo;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

// A pipe the loop watches; each readiness reads all that is there, then holds the loop.
struct WatchedPipe {
    WatchedPipe(PulseMainLoop &loop, std::chrono::milliseconds hold)
        : loop(loop)
        , hold(hold)
    {
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        loop.lock();
        event = loop.api()->io_new(loop.api(), fds[0], PA_IO_EVENT_INPUT, &WatchedPipe::onReadable, this);
        loop.unlock();
    }
    ~WatchedPipe()
    {
        loop.lock();
        loop.api()->io_free(event);
        loop.unlock();
        ::close(fds[0]);
        ::close(fds[1]);
    }

    static void onReadable(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *data)
    {
        auto *self = static_cast<WatchedPipe *>(data);
        const auto now = Steady::now();
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            self->bytesRead += int(n);
        self->reads.push_back(now);
        self->loop.signal();
        if (self->hold.count() > 0)
            self->loop.holdNextPollUntil(Steady::now() + self->hold);
    }

    bool write() { return ::write(fds[1], "x", 1) == 1; }
    // The times of the reads once `bytes` bytes were read.
    std::vector<Steady::time_point> readsOnceRead(int bytes)
    {
        loop.lock();
        while (bytesRead < bytes)
            loop.wait();
        const auto done = reads;
        loop.unlock();
        return done;
    }

    PulseMainLoop &loop;
    const std::chrono::milliseconds hold;
    int fds[2] = {-1, -1};
    pa_io_event *event = nullptr;
    // With the loop's lock held.
    std::vector<Steady::time_point> reads;
    int bytesRead = 0;
};

class PulseMainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loop.isValid());
        loop.start("test loop");
    }

    PulseMainLoop loop;
};

TEST_F(PulseMainLoopTest, AHeldLoopWakesOncePerHoldAndReadsAllThatCameMeanwhile)
{
    constexpr auto hold = 40ms;
    WatchedPipe pipe(loop, hold);

    // A byte every 5 ms for half a second: eight times as often as the hold.
    constexpr int written = 100;
    const auto start = Steady::now();
    for (int i = 0; i < written; ++i) {
        ASSERT_TRUE(pipe.write());
        std::this_thread::sleep_until(start + (i + 1) * 5ms);
    }
    const auto reads = pipe.readsOnceRead(written);

    // However late a busy machine runs the loop, reads are never closer than the hold.
    ASSERT_GE(reads.size(), 2u);
    for (size_t i = 1; i < reads.size(); ++i)
        EXPECT_GE(reads[i] - reads[i - 1], hold) << "read " << i;
}

TEST_F(PulseMainLoopTest, OtherThreadsTakeTheLockWhileTheLoopIsHeld)
{
    constexpr auto hold = 1000ms;
    WatchedPipe pipe(loop, hold);
    ASSERT_TRUE(pipe.write());
    pipe.readsOnceRead(1);

    // The loop now sleeps out its hold; the lock is not held for it.
    std::atomic_bool locked{false};
    std::thread other([&] {
        loop.lock();
        locked = true;
        loop.unlock();
    });
    const auto asked = Steady::now();
    other.join();
    EXPECT_TRUE(locked);
    EXPECT_LT(Steady::now() - asked, hold / 2);
}

TEST_F(PulseMainLoopTest, AnUnheldLoopReadsEachInputAsItComes)
{
    WatchedPipe pipe(loop, 0ms);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(pipe.write());
        EXPECT_EQ(pipe.readsOnceRead(i).size(), size_t(i));
    }
}

} // namespace
