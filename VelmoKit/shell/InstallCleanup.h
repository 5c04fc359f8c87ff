// What is left behind once the installed copy runs: the image the program was started
// from is detached and moved to the trash after this process has ended. Only what belongs
// to this program: the loop device is detached only when its volume holds nothing but
// this bundle, and only the image file behind that device is trashed, after the detach.
#pragma once

#include "shell/InstallPreflight.h"

#include <QStringList>

#include <optional>

namespace Velmo {

struct CleanupPlan {
    std::optional<QString> detachDevice;
    std::optional<QString> trashImage;
    bool operator==(const CleanupPlan &) const = default;
};

// `volumeEntries`: the names at the top of the mounted volume.
CleanupPlan planCleanup(const InstallContext &context, const QStringList &volumeEntries);

struct CleanupCommand {
    QString program;
    QStringList arguments;
};
// A fixed script run by /bin/sh; the process id, device and image are its arguments, never
// part of its text. None when there is nothing to do.
std::optional<CleanupCommand> cleanupCommand(const CleanupPlan &plan, qint64 waitForProcess);

} // namespace Velmo
