// The audio client's main loop on its own thread: a callback that holds the next poll back
// paces the loop's wakes however often its input comes, loses none of it (what already
// waits is read before the loop sleeps, however little each pass takes), and keeps the
// lock free meanwhile for the threads that need it (a stream's teardown, a device list).
#include "platform/linux/PulseMainLoop.h"

#include <pulse/mainloop-api.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Velmo;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

// A pipe the loop watches; each readiness reads all that is there (or, as the audio
// library reads its connection, one byte per pass), then holds the loop.
struct WatchedPipe {
    enum class Reads { all, oneBytePerPass };

    WatchedPipe(PulseMainLoop &loop, std::chrono::milliseconds hold, Reads perPass = Reads::all)
        : loop(loop)
        , hold(hold)
        , perPass(perPass)
    {
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        loop.lock();
        event = loop.api()->io_new(loop.api(), fds[0], PA_IO_EVENT_INPUT, &WatchedPipe::onReadable, this);
        loop.unlock();
    }
    ~WatchedPipe()
    {
        loop.lock();
        loop.cancelWhenIdle(this);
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
        const size_t wanted = self->perPass == Reads::all ? sizeof buffer : 1;
        ssize_t n;
        while ((n = ::read(fd, buffer, wanted)) > 0) {
            self->bytesRead += int(n);
            if (self->perPass == Reads::oneBytePerPass)
                break;
        }
        self->reads.push_back(now);
        if (self->idleJob)
            self->loop.runWhenIdle(self, self->idleJob);
        self->loop.signal();
        if (self->hold.count() > 0)
            self->loop.holdNextPollUntil(Steady::now() + self->hold);
    }

    bool write(int bytes = 1) { return ::write(fds[1], std::string(size_t(bytes), 'x').data(), size_t(bytes)) == bytes; }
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
    const Reads perPass;
    int fds[2] = {-1, -1};
    // Queued for the end of each pass that read, with the lock held.
    std::function<void()> idleJob;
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

    // However late a busy machine runs the loop, it wakes at most once per hold (a byte
    // that comes between a read and the loop's look for more is read at once: one more).
    ASSERT_GE(reads.size(), 2u);
    const auto spoken = reads.back() - reads.front();
    EXPECT_LE(reads.size(), size_t(spoken / hold) + 3) << "over " << std::chrono::duration<double, std::milli>(spoken).count() << " ms";
}

// The audio library takes one message of its connection per pass. A hold after each read
// must not leave the rest waiting: everything there is read first, then the jobs for the
// end of the pass run, once, and only then does the loop sleep.
TEST_F(PulseMainLoopTest, AHoldReadsAllThatWaitsAndRunsTheEndOfPassJobBeforeItSleeps)
{
    constexpr auto hold = 10s;
    WatchedPipe pipe(loop, hold, WatchedPipe::Reads::oneBytePerPass);
    std::vector<int> readByTheJob;
    pipe.idleJob = [&] {
        readByTheJob.push_back(pipe.bytesRead);
        loop.signal();
    };

    const auto written = Steady::now();
    ASSERT_TRUE(pipe.write(12));
    const auto reads = pipe.readsOnceRead(12);
    EXPECT_LT(Steady::now() - written, hold / 2) << "the loop slept with input waiting";
    EXPECT_EQ(reads.size(), 12u);
    loop.lock();
    while (readByTheJob.empty())
        loop.wait();
    EXPECT_EQ(readByTheJob, std::vector<int>{12}) << "once, after the last byte";
    loop.unlock();
}

TEST_F(PulseMainLoopTest, EndingAHoldWakesTheLoopAtOnce)
{
    constexpr auto hold = 10s;
    WatchedPipe pipe(loop, hold);
    ASSERT_TRUE(pipe.write());
    pipe.readsOnceRead(1);
    // The loop now sleeps out its hold: input waits until the hold ends.
    const auto asked = Steady::now();
    ASSERT_TRUE(pipe.write());
    loop.endHold();
    pipe.readsOnceRead(2);
    EXPECT_LT(Steady::now() - asked, hold / 2);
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
