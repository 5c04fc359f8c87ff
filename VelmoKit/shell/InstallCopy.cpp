/*
 * Puts the running bundle into its install place and turns failures into the window's text.
 * installCopy checks that the parent folder is writable and that verifyDestinationIsThisApp
 * accepts what stands there. It then copies the bundle into a hidden staging folder, renames any
 * existing copy to a hidden backup, renames the staging folder into place, and only then removes
 * the backup and any copies under earlier names. The copy, rename and free-space steps go through
 * InstallFileOperations, and realFileOperations wires in the helpers here. The fail lambda shares
 * the staging path, the backup path and oldCopyMoved with those steps and undoes them.
 */
#include "shell/InstallCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QUuid>

namespace Velmo {

namespace {

// QFileInfo::exists follows links, so it is false for a link whose target is gone; isSymLink still
// counts such a link as something standing at the path.
bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

void removeIgnoringErrors(const QString &path)
{
    // A link to a folder goes through QFile::remove as a link, so removeRecursively never walks
    // into the folder it points at.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Copies the folder `from` to `to` (which must not exist), keeping permissions.
std::optional<QString> copyTree(const QString &from, const QString &to)
{
    // mkpath also succeeds when `to` already exists, which is why installCopy clears the staging
    // path before calling this.
    if (!QDir().mkpath(to))
        return QStringLiteral("cannot create %1").arg(to);
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString source = entries.next();
        const QFileInfo info = entries.fileInfo();
        // The target keeps the source's path below `from`: from /media/x/VelmoRire and source
        // /media/x/VelmoRire/icons/a.svg give to + "/icons/a.svg".
        const QString target = to + source.mid(from.size());
        // Tested before isDir, which is also true for a link to a folder, so such a link is made
        // again as a link and not as an empty folder.
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target))
                return QStringLiteral("cannot link %1").arg(target);
        } else if (info.isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("cannot create %1").arg(target);
        } else if (!QFile::copy(source, target)) {
            return QStringLiteral("cannot copy %1").arg(source);
        }
    }
    // The first failing entry ends the copy and leaves a partial tree, which the caller's fail
    // lambda removes with the staging folder.
    return std::nullopt;
}

bool renamePath(const QString &from, const QString &to)
{
    // Staging, backup and destination share one parent folder, so each rename stays within one
    // file system.
    return QDir().rename(from, to);
}

std::optional<qint64> freeSpaceAt(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return std::nullopt;
    // bytesAvailable is what this user may write, which can be less than the file system's total
    // free space.
    return storage.bytesAvailable();
}

qint64 folderSize(const QString &path)
{
    qint64 size = 0;
    // Only regular files are summed, and linked files are skipped, so the total is what copyTree
    // has to write as file data.
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        size += files.fileInfo().size();
    }
    return size;
}

// A copy an earlier build installed beside the place under its old name is this app's,
// now replaced: it goes, so that no stale copy is left for the user to find.
void removeEarlierCopies(const QString &parent, const QString &destination, const QString &applicationIdentifier)
{
    for (const QString &name : InstallLayout::earlierBundleNames) {
        const QString earlier = parent + u'/' + name;
        const std::optional<BundleInfo> info = readBundleInfo(earlier);
        // A folder under an earlier name goes only when its bundle.json names this application;
        // one without readable metadata or with another identifier is left alone, and a name equal
        // to the new destination is skipped.
        if (earlier != destination && info && info->identifier == applicationIdentifier)
            removeIgnoringErrors(earlier);
    }
}

InstallError fileError(const QString &detail)
{
    // Every file-step failure starts as kind other, with the step's text as detail; fail may turn
    // it into noSpaceLeft.
    return {InstallErrorKind::other, detail, std::nullopt, {}};
}

} // namespace

InstallFileOperations realFileOperations()
{
    return {copyTree, renamePath, freeSpaceAt};
}

QString installFailureMessage(const InstallError &error, const QString &installPlace, const QString &bundleFolder)
{
    // The texts show the bundle's full place, e.g. installPlace "~/apps" gives "~/apps/VelmoRire".
    const QString destination = installPlace + u'/' + InstallLayout::bundleName;
    QString text;
    switch (error.kind) {
    case InstallErrorKind::applicationsNotWritable:
        text = QStringLiteral("Velmo Rire could not write to %1. Copy the folder %2 to %3 manually, then open velmo from there.")
                   .arg(installPlace, bundleFolder, destination);
        break;
    case InstallErrorKind::destinationIsNotVelmoDira:
        text = QStringLiteral("A folder named %1 already exists in %2, but it does not look like this app. Move it aside, then try again.")
                   .arg(InstallLayout::bundleName, installPlace);
        break;
    case InstallErrorKind::destinationIsNewer:
        text = QStringLiteral("A newer Velmo Rire (version %1) is already installed in %2. Open that one, or move it aside first to install this older one.")
                   .arg(error.installedVersion, installPlace);
        break;
    case InstallErrorKind::noSpaceLeft:
        text = QStringLiteral("Velmo Rire could not finish installing: there is not enough free space in %1 (it needs %2 MB). Free some space, then try again.")
                   .arg(installPlace)
                   .arg((error.neededBytes + 1024 * 1024 - 1) / (1024 * 1024));
        break;
    case InstallErrorKind::installedCopyStillRunning:
        text = QStringLiteral("Velmo Rire is already running from %1. Quit that copy, then try again.").arg(installPlace);
        break;
    case InstallErrorKind::installedCopyLaunchFailed:
        text = QStringLiteral("Velmo Rire was installed, but the system could not open it automatically. Open Velmo Rire from your applications menu.");
        break;
    case InstallErrorKind::other:
        text = QStringLiteral("Velmo Rire could not finish installing. Try again, or copy the folder %1 to %2 manually.")
                   .arg(bundleFolder, destination);
        break;
    }
    // Added to whatever the kind, so the user learns where the old copy waits.
    if (error.keptBackupPath)
        text += QStringLiteral(" Your previous copy is kept at %1.").arg(*error.keptBackupPath);
    return text;
}

QString installPlaceName(const QString &destinationBundlePath, const QString &homePath)
{
    const QString place = QFileInfo(destinationBundlePath).absolutePath();
    const QString home = QDir::cleanPath(homePath);
    // The "/" after home keeps /home/user2 from matching /home/user, and a home of "/" is never
    // shortened; e.g. /home/user/.local/share/x becomes ~/.local/share/x.
    if (!home.isEmpty() && home != u"/" && (place == home || place.startsWith(home + u'/')))
        return u'~' + place.mid(home.size());
    return place;
}

std::optional<BundleInfo> readBundleInfo(const QString &bundlePath)
{
    QFile file(bundlePath + u'/' + InstallLayout::metadataFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Missing keys or non-string values read as empty strings, so a file that parses to an object
    // always yields a BundleInfo, and possibly one with an empty identifier.
    return BundleInfo{object.value(u"identifier").toString(), object.value(u"version").toString(),
                      object.value(u"archive").toString()};
}

int compareVersions(const QString &a, const QString &b)
{
    // Each part is compared as an integer; a missing part counts 0, and so does one that does not
    // parse: "1.10" is newer than "1.9", "2" equals "2.0", and "1.2-beta" is older than "1.1"
    // because "2-beta" reads as 0.
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int x = i < left.size() ? left[i].toInt() : 0;
        const int y = i < right.size() ? right[i].toInt() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<InstallError> verifyDestinationIsThisApp(const InstallContext &context,
                                                       const QString &applicationIdentifier,
                                                       const QString &runningVersion)
{
    const QString destination = context.destinationBundlePath;
    // Nothing there, not even a dangling link, means there is nothing to protect.
    if (!exists(destination))
        return std::nullopt;
    const std::optional<BundleInfo> info = readBundleInfo(destination);
    // Missing, unreadable or non-object metadata, or an empty identifier, all count as a stranger;
    // either the bundle's own identifier or this application's is accepted.
    if (!info || info->identifier.isEmpty() ||
        (info->identifier != context.bundleIdentifier && info->identifier != applicationIdentifier))
        return InstallError{InstallErrorKind::destinationIsNotVelmoDira, {}, std::nullopt, {}};
    // An older build never replaces a newer one unasked.
    if (compareVersions(runningVersion, info->version) < 0)
        return InstallError{InstallErrorKind::destinationIsNewer, {}, std::nullopt, info->version};
    return std::nullopt;
}

std::optional<InstallError> installCopy(const InstallContext &context, const QString &applicationIdentifier,
                                        const QString &runningVersion, const InstallFileOperations &files)
{
    const QString destination = context.destinationBundlePath;
    const QString parent = QFileInfo(destination).absolutePath();
    // A mkpath failure is not reported here; the check below decides, and the staging copy and
    // renames need the parent to be writable.
    QDir().mkpath(parent);
    if (!QFileInfo(parent).isDir() || !QFileInfo(parent).isWritable())
        return InstallError{InstallErrorKind::applicationsNotWritable, {}, std::nullopt, {}};
    // Checked again here because installCopy can be called on its own, and the destination may
    // have changed since an earlier check.
    if (auto refused = verifyDestinationIsThisApp(context, applicationIdentifier, runningVersion))
        return refused;

    // A fresh UUID per attempt keeps the staging and backup names from clashing with leftovers of
    // another attempt; the leading dot hides both.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString staging = parent + QStringLiteral("/.%1.installing-%2").arg(InstallLayout::bundleName, uuid);
    const QString backup = parent + QStringLiteral("/.%1.previous-%2").arg(InstallLayout::bundleName, uuid);
    bool oldCopyMoved = false;

    const auto fail = [&](const QString &detail) {
        removeIgnoringErrors(staging);
        InstallError error = fileError(detail);
        // A full disk is the usual cause, and the one the user can mend: said as such
        // when the bundle does not fit in what is free once the staging copy is gone.
        const qint64 needed = folderSize(context.currentBundlePath);
        // When no freeSpace operation is given, or it cannot tell, the error stays of kind other.
        if (const std::optional<qint64> free = files.freeSpace ? files.freeSpace(parent) : std::nullopt;
            free && *free < needed) {
            error.kind = InstallErrorKind::noSpaceLeft;
            error.neededBytes = needed;
        }
        if (oldCopyMoved && exists(backup)) {
            // The backup goes back only when the destination is empty again; then the old copy is
            // in place and no keptBackupPath is reported.
            if (!exists(destination) && files.rename(backup, destination))
                return error;
            // The old copy cannot go back: it stays, and the user is told where.
            error.keptBackupPath = backup;
        }
        return error;
    };

    // Clears whatever sits at the staging name, so copyTree starts without an existing folder
    // there.
    removeIgnoringErrors(staging);
    if (auto failed = files.copyTree(context.currentBundlePath, staging))
        return fail(*failed);
    // Read after the copy, so the swap acts on what stands at the destination at that moment.
    const bool hadOldCopy = exists(destination);
    if (hadOldCopy) {
        if (!files.rename(destination, backup))
            return fail(QStringLiteral("cannot set the installed copy aside"));
        oldCopyMoved = true;
    }
    // Between setting the old copy aside and this rename the destination is empty; if this rename
    // fails, fail moves the backup back.
    if (!files.rename(staging, destination))
        return fail(QStringLiteral("cannot move the new copy into place"));
    // The old copy is deleted only now, when the new one is in place; this removal and
    // removeEarlierCopies do not affect the result.
    if (hadOldCopy)
        removeIgnoringErrors(backup);
    removeEarlierCopies(parent, destination, applicationIdentifier);
    return std::nullopt;
}

} // namespace Velmo
