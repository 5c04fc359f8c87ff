#include "platform/linux/PseudoTerminalMaster.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace Velmo {

namespace {

struct CloseFolder {
    void operator()(DIR *folder) const { closedir(folder); }
};

} // namespace

bool holdsPseudoTerminalMaster(pid_t pid, const QString &procRoot)
{
    if (pid <= 0)
        return false;
    const QByteArray folder = QFile::encodeName(procRoot + QStringLiteral("/%1/fd").arg(pid));
    const std::unique_ptr<DIR, CloseFolder> descriptors(opendir(folder.constData()));
    if (!descriptors)
        return false;
    // Each open file is a link to what it opened; a master opened through a devpts mount's
    // own ptmx (a container's) counts too.
    while (const dirent *entry = readdir(descriptors.get())) {
        char target[64];
        const ssize_t length = readlinkat(dirfd(descriptors.get()), entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        if (std::strcmp(target, "/dev/ptmx") == 0 || std::strcmp(target, "/dev/pts/ptmx") == 0)
            return true;
    }
    return false;
}

} // namespace Velmo
