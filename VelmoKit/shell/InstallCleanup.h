// What is left behind once the installed copy runs, after this process has ended: the
// image the program was started from is detached and moved to the trash; an unpacked
// archive's folder, and the archive beside it, go to the trash. Only what belongs to this
// program: the loop device is detached only when its volume holds nothing but this
// bundle, and only the image file behind that device is trashed, after the detach; the
// folder is trashed only when it holds nothing but what the bundle ships, and is none of
// the user's own folders; the archive only when the bundle names it and it lies beside.
#pragma once

#include "shell/InstallPreflight.h"

#include <QStringList>

#include <optional>

namespace Velmo {

struct CleanupPlan {
    std::optional<QString> detachDevice;
    std::optional<QString> trashImage;
    std::optional<QString> trashFolder;
    std::optional<QString> trashArchive;
    bool operator==(const CleanupPlan &) const = default;
};

// The folder a bundle was unpacked into.
struct UnpackedBundle {
    QStringList entries;     // the names at the top of the bundle folder
    QString archiveName;     // the archive it came in, as the bundle's metadata names it
    QStringList userFolders; // the home folder and the user's standard folders: never trashed
};

// `volumeEntries`: the names at the top of the mounted volume.
CleanupPlan planCleanup(const InstallContext &context, const QStringList &volumeEntries,
                        const UnpackedBundle &unpacked = {});

struct CleanupCommand {
    QString program;
    QStringList arguments;
};
// A fixed script run by /bin/sh; the process id and the paths are its arguments, never
// part of its text. None when there is nothing to do.
std::optional<CleanupCommand> cleanupCommand(const CleanupPlan &plan, qint64 waitForProcess);

} // namespace Velmo
