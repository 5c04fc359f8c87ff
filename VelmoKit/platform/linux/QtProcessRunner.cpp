#include "platform/linux/QtProcessRunner.h"

#include <QProcess>

namespace Velmo {

bool QtProcessRunner::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace Velmo
