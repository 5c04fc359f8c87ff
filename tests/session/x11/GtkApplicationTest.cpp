// The accessibility service and GTK 3 applications on the real accessibility bus: the
// tree must take neither GTK's private connections nor its events onto the main thread.
#include "GtkTarget.h"
#include "GtkWindowsOverADay.h"

#include "support/MainThreadWatchdog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

#define REQUIRE_GTK_DESKTOP()                                                                                          \
    do {                                                                                                               \
        VELMO_REQUIRE_NONE_MISSING(missingDesktop());                                                                  \
        VELMO_REQUIRE_NONE_MISSING(missingGtk());                                                                      \
    } while (false)

// Threads that keep every core busy while they live, at the lowest priority.
class BusyCores {
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
            m_threads.emplace_back([this] {
                setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
                std::uint64_t spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin * 6364136223846793005ULL + 1;
                m_sink.fetch_add(spin, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_sink{0};
    std::vector<std::thread> m_threads;
};

} // namespace

// Dictate into a GTK window, close it, open another: the reported freeze came within two
// seconds of the second window. Sessions start back to back while the window keeps the
// bus busy with events; a watchdog ends the run, naming the step, if the main thread stops.
TEST(GtkApplication, WindowAfterWindowTakesDictationAndTheMainThreadNeverHangs)
{
    REQUIRE_GTK_DESKTOP();
    struct Case {
        const char *name;
        bool onWorker;
        bool busyCores;
    };
    const Case cases[] = {
        {"the tree read on its worker", true, false},
        {"the tree read on its worker, every core busy", true, true},
        {"the tree read on the main thread", false, false},
    };
    constexpr int windows = 4;
    constexpr int sessionsPerWindow = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RealDesktop desktop(c.onWorker ? Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads"))
                                       : std::shared_ptr<Executor>());
        std::optional<BusyCores> load;
        if (c.busyCores)
            load.emplace();
        MainThreadWatchdog watchdog(std::chrono::seconds(2));
        MainThreadStalls stalls;
        qint64 slowestSessionStart = 0;
        for (int window = 1; window <= windows; ++window) {
            const std::string step = std::string(c.name) + ", GTK window " + std::to_string(window) + " of "
                                     + std::to_string(windows);
            watchdog.setPhase(step + ": opening it and waiting for it on the bus");
            GtkTarget target({"--churn"});
            ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();

            watchdog.setPhase(step + ": sessions starting back to back");
            for (int session = 0; session < sessionsPerWindow; ++session) {
                QElapsedTimer started;
                started.start();
                // A caret without a selection: nothing is read as selected.
                EXPECT_EQ(desktop.selectedText(), std::nullopt);
                slowestSessionStart = std::max(slowestSessionStart, started.elapsed());
            }

            watchdog.setPhase(step + ": pasting the dictation");
            const QString words = QStringLiteral(" and window %1").arg(window);
            ASSERT_TRUE(desktop.paste(words));
            EXPECT_TRUE(waitUntil([&] { return target.text("body").value_or(QString()).contains(words); }))
                << target.lines().join('\n').toStdString();
            EXPECT_TRUE(desktop.userActsAgain());

            watchdog.setPhase(step + ": closing it");
            ASSERT_TRUE(target.quit());
        }
        std::cout << c.name << ": slowest session start " << slowestSessionStart
                  << " ms, main thread's longest stall " << stalls.longestMilliseconds() << " ms\n";
    }
}

TEST(GtkApplication, AskedOffItsOwnThreadTheTreeReadsNothing)
{
    REQUIRE_GTK_DESKTOP();
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")));
    GtkTarget target;
    ASSERT_TRUE(target.waitUntilFrontmost(desktop.tree)) << target.lines().join('\n').toStdString();

    EXPECT_EQ(desktop.tree.frontmostApplication(), std::nullopt);
}

// A long day opens and closes many applications, and each session start reads the one in
// front: what the tree keeps of them must not grow with their number. Past the first few
// windows, this process's heap may grow by a little per window at most; it grew by about
// 5 KB each (and by far more for larger applications) while the tree kept every
// application it had read. The benchmark of the same name opens hundreds.
TEST(GtkApplication, ApplicationsOpenedAndClosedAreNotKeptByTheTree)
{
    REQUIRE_GTK_DESKTOP();
    RealDesktop desktop(Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads")));
    QString failure;
    const std::optional<double> perWindow = heapGrowthPerGtkWindow(desktop, 10, failure);
    ASSERT_TRUE(perWindow) << failure.toStdString();
    std::cout << "the heap grew by " << *perWindow / 1024 << " KB per GTK window\n";
    EXPECT_LT(*perWindow, 3072.0);
}
