// Counts the timer events that reach the main thread's objects while installed: what wakes
// the main thread on a timer.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace Velmo::Testing {

class TimerEventCounter final : public QObject {
public:
    TimerEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Timer ? 1 : 0;
        return false;
    }
};

} // namespace Velmo::Testing
