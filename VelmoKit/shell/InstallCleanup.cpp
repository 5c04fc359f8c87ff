#include "shell/InstallCleanup.h"

#include <QFileInfo>

namespace Velmo {

namespace {

// Waits for the installer to end, detaches the image through UDisks (as the desktop
// mounted it) and, only once that worked, moves the image to the trash. Failures are
// quiet: the user can eject and delete the image as with any other.
const QString cleanupScript = QStringLiteral(
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
    "udisksctl unmount --no-user-interaction -b \"$2\" >/dev/null 2>&1 || exit 0\n"
    "udisksctl loop-delete --no-user-interaction -b \"$2\" >/dev/null 2>&1 || exit 0\n"
    "[ -n \"$3\" ] && gio trash -- \"$3\" >/dev/null 2>&1\n"
    "exit 0");

// Left on every file system, or by the desktop: not the user's files.
bool isFileSystemArtefact(const QString &name)
{
    return name == u"lost+found" || name.startsWith(QStringLiteral(".Trash"));
}

} // namespace

CleanupPlan planCleanup(const InstallContext &context, const QStringList &volumeEntries)
{
    if (!context.mountedVolumePath || !context.volumeDevice)
        return {};
    // The bundle must sit at the root of the volume, alone.
    const QFileInfo bundle(context.currentBundlePath);
    if (bundle.absolutePath() != *context.mountedVolumePath)
        return {};
    for (const QString &entry : volumeEntries) {
        if (entry != bundle.fileName() && !isFileSystemArtefact(entry))
            return {};
    }
    CleanupPlan plan{context.volumeDevice, std::nullopt};
    if (context.backingImagePath && QFileInfo(*context.backingImagePath).isFile())
        plan.trashImage = context.backingImagePath;
    return plan;
}

std::optional<CleanupCommand> cleanupCommand(const CleanupPlan &plan, qint64 waitForProcess)
{
    if (!plan.detachDevice)
        return std::nullopt;
    return CleanupCommand{QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), cleanupScript, QStringLiteral("velmo-cleanup"),
                           QString::number(waitForProcess), *plan.detachDevice, plan.trashImage.value_or(QString())}};
}

} // namespace Velmo
