#include "support/SharedServiceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Velmo::Testing {

namespace {

// The services of a run live in the folder scripts/test-services.sh made for it; without
// them (a developer's own desktop), the temporary folder stands in.
QString lockFolder()
{
    const QString services = qEnvironmentVariable("VELMO_SERVICES_DIR");
    return services.isEmpty() ? QDir::tempPath() : services;
}

} // namespace

SharedServiceLock::SharedServiceLock(const QString &name)
{
    const QString path = lockFolder() + QStringLiteral("/velmo-test-%1.lock").arg(name);
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        qFatal("cannot open the lock file %s of a shared test service", qPrintable(path));
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            qFatal("cannot take the lock %s of a shared test service", qPrintable(path));
    }
}

SharedServiceLock::~SharedServiceLock()
{
    ::close(m_fd); // releases the lock
}

} // namespace Velmo::Testing
