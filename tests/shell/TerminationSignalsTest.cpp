/*
 * The test installs a plain handler for SIGINT and SIGTERM, then checks that a TerminationSignals
 * watcher takes each signal over and hands it to its callback later on the event loop. While the
 * watcher lives, the signal is left at its default action after the first one. Destroying the
 * watcher puts the earlier handler back. A second watcher while one exists throws
 * std::logic_error.
 */
#include "shell/TerminationSignals.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Volatile sig_atomic_t so the handler may write it and the test read it afterwards.
volatile std::sig_atomic_t g_previousHandlerSaw = 0;

void previousHandler(int signal)
{
    g_previousHandlerSaw = signal;
}

sighandler_t currentHandler(int signal)
{
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

} // namespace

TEST(TerminationSignals, SignalReachesTheEventLoopThenTheFormerHandlerIsBack)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::signal(signal, previousHandler);
        // Cleared on each pass, so the SIGTERM pass cannot pass on what SIGINT left.
        g_previousHandlerSaw = 0;
        std::vector<int> received;
        {
            TerminationSignals watcher([&](int number) { received.push_back(number); });
            std::raise(signal);
            // Handled on the event loop, never inside the signal handler.
            EXPECT_TRUE(received.empty());
            ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
            EXPECT_EQ(received, std::vector<int>{signal});
            // A second signal now would end the process: a hung shutdown stays interruptible.
            EXPECT_EQ(currentHandler(signal), SIG_DFL);
        }
        EXPECT_EQ(currentHandler(signal), previousHandler);
        std::raise(signal);
        EXPECT_EQ(g_previousHandlerSaw, signal);
        // Back to the default action, so the next pass and later tests start from it.
        std::signal(signal, SIG_DFL);
    }
}

TEST(TerminationSignals, OnlyOneInstanceAtATime)
{
    TerminationSignals first([](int) {});
    EXPECT_THROW(TerminationSignals second([](int) {}), std::logic_error);
}
