/*
 * Tries the usual per-user folder first, then folders of the same name with a random suffix that
 * earlier starts made, then makes a new one with mkdtemp. A candidate is used only when
 * isPrivateFolder accepts it. Every fallback is logged as an error; an empty string means no
 * folder could be had.
 */
#include "shell/PrivateRuntimeFolder.h"

#include "foundation/AppLog.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace Velmo {

bool isPrivateFolder(const QString &path)
{
    struct stat status {};
    // lstat does not follow a link, so a symbolic link reports as a link, fails S_ISDIR and is
    // refused.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Both the group and the other write bits must be clear: mode 0755 passes, 0775 and 0757 fail.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString privateRuntimeFolder(const QString &tempFolder)
{
    const QString name = QStringLiteral("velmo-%1").arg(::getuid());
    const QString usual = tempFolder + u'/' + name;
    // Made private from the start; one that exists already is judged as it is found.
    ::mkdir(QFile::encodeName(usual).constData(), S_IRWXU);
    if (isPrivateFolder(usual))
        return usual;

    // Six question marks match the six characters mkdtemp fills in. Sorting by name makes each
    // start settle on the same earlier folder.
    const QStringList madeEarlier = QDir(tempFolder).entryList(
        {name + QStringLiteral("-??????")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString &earlier : madeEarlier) {
        const QString path = tempFolder + u'/' + earlier;
        if (isPrivateFolder(path))
            return path;
    }
    QByteArray pattern = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    // mkdtemp replaces the XXXXXX in the buffer itself and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        AppLog::error(LogCategory::App,
                      QStringLiteral("%1 is not this user's alone, and no private folder could be made beside it").arg(usual));
        return {};
    }
    const QString fresh = QFile::decodeName(pattern);
    AppLog::error(LogCategory::App, QStringLiteral("%1 is not this user's alone: using %2 instead").arg(usual, fresh));
    return fresh;
}

} // namespace Velmo
