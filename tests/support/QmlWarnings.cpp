/*
 * Records every Qt message other than debug and info into a mutex-guarded process-wide list,
 * passing each on to the earlier handler; construction clears the list and installs the collector,
 * destruction restores the earlier one.
 */
#include "support/QmlWarnings.h"

#include <QMutex>

namespace Velmo::Testing {

namespace {
QMutex mutex;
QStringList collected;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&mutex);
        collected.append(message);
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

QmlWarnings::QmlWarnings()
{
    {
        QMutexLocker lock(&mutex);
        collected.clear();
    }
    m_previous = qInstallMessageHandler(collect);
    // Set only after installing, so a message arriving in between is collected but not forwarded.
    previous = m_previous;
}

QmlWarnings::~QmlWarnings()
{
    qInstallMessageHandler(m_previous);
    previous = nullptr;
}

QStringList QmlWarnings::messages() const
{
    QMutexLocker lock(&mutex);
    return collected;
}

} // namespace Velmo::Testing
