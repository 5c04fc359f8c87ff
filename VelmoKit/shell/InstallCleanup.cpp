#include "shell/InstallCleanup.h"

#include <QDir>
#include <QFileInfo>

namespace Velmo {

namespace {

// Waits for the installer to end. A volume is unmounted through UDisks (as the desktop
// mounted it) or else util-linux, its loop device detached the same way, and only once
// the device is free is the image moved to the trash. Then the unpacked folder and its
// archive go to the trash. Failures are quiet: the user can eject and delete these as
// any other.
const QString cleanupScript = QStringLiteral(
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
    "device=$2 image=$3 folder=$4 archive=$5\n"
    "if [ -n \"$device\" ]; then\n"
    "  udisksctl unmount --no-user-interaction -b \"$device\" >/dev/null 2>&1 ||\n"
    "    umount -- \"$device\" >/dev/null 2>&1 || exit 0\n"
    "  bound=/sys/block/${device#/dev/}/loop\n"
    "  if [ -e \"$bound\" ]; then\n"
    "    udisksctl loop-delete --no-user-interaction -b \"$device\" >/dev/null 2>&1 ||\n"
    "      losetup -d \"$device\" >/dev/null 2>&1\n"
    "  fi\n"
    "  tries=0\n"
    "  while [ -e \"$bound\" ] && [ $tries -lt 25 ]; do sleep 0.2; tries=$((tries + 1)); done\n"
    "  [ -e \"$bound\" ] && exit 0\n"
    "  [ -n \"$image\" ] && gio trash -- \"$image\" >/dev/null 2>&1\n"
    "fi\n"
    "[ -n \"$folder\" ] && gio trash -- \"$folder\" >/dev/null 2>&1\n"
    "[ -n \"$archive\" ] && gio trash -- \"$archive\" >/dev/null 2>&1\n"
    "exit 0");

// Left on every file system, or by the desktop: not the user's files.
bool isFileSystemArtefact(const QString &name)
{
    return name == u"lost+found" || name.startsWith(QStringLiteral(".Trash"));
}

bool shipsOnly(const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (!InstallLayout::shippedEntries.contains(entry))
            return false;
    }
    return true;
}

// The archive beside the folder, when the name is a plain archive file name and a
// regular file of that name lies there.
std::optional<QString> archiveBeside(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || !name.endsWith(QStringLiteral(".tar.gz")) || name.startsWith(u'.'))
        return std::nullopt;
    const QFileInfo archive(QFileInfo(folder).absolutePath() + u'/' + name);
    if (archive.isSymLink() || !archive.isFile())
        return std::nullopt;
    return archive.filePath();
}

CleanupPlan planVolume(const InstallContext &context, const QStringList &volumeEntries)
{
    if (!context.volumeDevice)
        return {};
    // The bundle must sit at the root of the volume, alone.
    const QFileInfo bundle(context.currentBundlePath);
    if (bundle.absolutePath() != *context.mountedVolumePath)
        return {};
    for (const QString &entry : volumeEntries) {
        if (entry != bundle.fileName() && !isFileSystemArtefact(entry))
            return {};
    }
    CleanupPlan plan{context.volumeDevice, std::nullopt, std::nullopt, std::nullopt};
    if (context.backingImagePath && QFileInfo(*context.backingImagePath).isFile())
        plan.trashImage = context.backingImagePath;
    return plan;
}

CleanupPlan planUnpackedFolder(const InstallContext &context, const UnpackedBundle &unpacked)
{
    const QString folder = QDir::cleanPath(context.currentBundlePath);
    for (const QString &userFolder : unpacked.userFolders) {
        if (QDir::cleanPath(userFolder) == folder)
            return {};
    }
    if (folder == u"/" || unpacked.entries.isEmpty() || !shipsOnly(unpacked.entries))
        return {};
    return {std::nullopt, std::nullopt, folder, archiveBeside(folder, unpacked.archiveName)};
}

} // namespace

CleanupPlan planCleanup(const InstallContext &context, const QStringList &volumeEntries, const UnpackedBundle &unpacked)
{
    if (context.mountedVolumePath)
        return planVolume(context, volumeEntries);
    return planUnpackedFolder(context, unpacked);
}

std::optional<CleanupCommand> cleanupCommand(const CleanupPlan &plan, qint64 waitForProcess)
{
    if (!plan.detachDevice && !plan.trashFolder)
        return std::nullopt;
    return CleanupCommand{QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), cleanupScript, QStringLiteral("velmo-cleanup"),
                           QString::number(waitForProcess), plan.detachDevice.value_or(QString()),
                           plan.trashImage.value_or(QString()), plan.trashFolder.value_or(QString()),
                           plan.trashArchive.value_or(QString())}};
}

} // namespace Velmo
