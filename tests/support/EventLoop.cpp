#include "support/EventLoop.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <gtest/gtest.h>

namespace Velmo::Testing {

namespace {

// Whether a pass of the event loop did more than advance the running animations and draw
// the windows' next frames. Each frame also brings the items under a resting mouse a hover
// event, since what moved may have moved under it.
class OtherThanFramesWatch final : public QObject {
public:
    OtherThanFramesWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~OtherThanFramesWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool sawOtherWork = false;

private:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        sawOtherWork = sawOtherWork || !isAnimationFrame(receiver, event);
        return false;
    }
    static bool isAnimationFrame(QObject *receiver, QEvent *event)
    {
        // The receiver first: an event for anything else (an executor's job posted from
        // another thread) is other work, and is not read here, since Qt's lock that orders
        // it with its poster is invisible to ThreadSanitizer.
        const bool animationDriver = receiver->inherits("QAnimationDriver");
        const bool window = receiver->isWindowType();
        const bool item = !animationDriver && !window && receiver->inherits("QQuickItem");
        if (!animationDriver && !window && !item)
            return false;
        switch (event->type()) {
        case QEvent::Timer: // an animation's tick, or a window's frame coming due
            return animationDriver || window;
        case QEvent::UpdateRequest:
            return window;
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
            return item;
        default:
            return false;
        }
    }
};

} // namespace

void settle()
{
    // Posted jobs can post more; loop until a full pass finds nothing to do. A looping
    // animation (a breathing key, a spinner) never lets a pass find nothing: it has its
    // next frame due by the time one is drawn whenever drawing takes longer than a frame
    // (a sanitizer build, a busy machine), so two passes in a row that only drew frames
    // end it too.
    constexpr int passLimit = 10000;
    OtherThanFramesWatch watch;
    int passesOfFramesOnly = 0;
    for (int pass = 0; pass < passLimit; ++pass) {
        watch.sawOtherWork = false;
        QCoreApplication::sendPostedEvents();
        if (!QCoreApplication::instance()->thread()->eventDispatcher()->processEvents(QEventLoop::AllEvents))
            return;
        passesOfFramesOnly = watch.sawOtherWork ? 0 : passesOfFramesOnly + 1;
        if (passesOfFramesOnly == 2)
            return;
    }
    ADD_FAILURE() << "settle(): the main thread still had work after " << passLimit
                  << " passes: something posts or schedules work without end";
}

bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::usleep(200);
    }
    return true;
}

} // namespace Velmo::Testing
