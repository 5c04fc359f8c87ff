/*
 * Follows the /proc/<pid>/exe link; a link that cannot be read gives an empty target, hence none.
 */
#include "platform/linux/ProcessExecutable.h"

#include <QFileInfo>

namespace Velmo {

std::optional<QString> processExecutableName(qint64 pid)
{
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (target.isEmpty())
        return std::nullopt;
    return QFileInfo(target).fileName();
}

} // namespace Velmo
