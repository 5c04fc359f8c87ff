// How long the main thread's event loop went without running: for tests that show a slow
// or hung peer costs the interface nothing.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace Velmo::Testing {

// The longest time the main thread's event loop went without running, from construction
// on: a timer that should tick every few milliseconds notes its longest gap.
class MainThreadStalls {
public:
    MainThreadStalls()
    {
        m_sinceTick.start();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
        });
        m_timer.start();
    }
    qint64 longestMilliseconds() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace Velmo::Testing
