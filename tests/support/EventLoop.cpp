#include "support/EventLoop.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace Velmo::Testing {

void settle()
{
    // Posted jobs can post more; loop until a full pass finds nothing to do.
    for (int pass = 0; pass < 10000; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (!QCoreApplication::instance()->thread()->eventDispatcher()->processEvents(QEventLoop::AllEvents))
            return;
    }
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
