// Ends the test process when the main thread's event loop stops running for longer than a
// limit: a main thread that hangs for good can fail no test by itself, and would only be
// killed at the test's timeout without a word. The message names what the test was doing.
#pragma once

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Velmo::Testing {

class MainThreadWatchdog {
public:
    explicit MainThreadWatchdog(std::chrono::milliseconds limit)
        : m_limit(limit)
    {
        beat();
        m_heartbeat.setInterval(20);
        QObject::connect(&m_heartbeat, &QTimer::timeout, [this] { beat(); });
        m_heartbeat.start();
        m_watcher = std::thread([this] { watch(); });
    }
    ~MainThreadWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }
    MainThreadWatchdog(const MainThreadWatchdog &) = delete;
    MainThreadWatchdog &operator=(const MainThreadWatchdog &) = delete;

    // What the test does from now on, for the message.
    void setPhase(std::string phase)
    {
        std::lock_guard lock(m_mutex);
        m_phase = std::move(phase);
    }

private:
    using Clock = std::chrono::steady_clock;

    void beat() { m_lastBeat = Clock::now().time_since_epoch().count(); }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopping; })) {
            const auto silent = Clock::now() - Clock::time_point(Clock::duration(m_lastBeat.load()));
            if (silent < m_limit)
                continue;
            std::fprintf(stderr, "\nFAILED: the main thread hung: its event loop did not run for %lld ms, while %s\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(silent).count()),
                         m_phase.c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    const std::chrono::milliseconds m_limit;
    QTimer m_heartbeat;
    std::atomic<Clock::rep> m_lastBeat{0};
    std::thread m_watcher;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::string m_phase = "the test ran";
};

} // namespace Velmo::Testing
