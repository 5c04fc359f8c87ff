/*
 * Decides whether this start must install the program first, from facts the caller supplies.
 * makeInstallContext refuses when the environment disables the check, when the bundle is not this
 * application's (unless forced), or when the bundle already runs from its resolved destination. It
 * then uses mountedVolume to find the volume the bundle sits on and, for a loop device, asks
 * backingFile for the image path.
 */
#include "shell/InstallPreflight.h"

#include <algorithm>

namespace Velmo {

namespace {

// Mounts the installer may be started from: images on loop devices and removable media.
bool isVolume(const MountEntry &mount)
{
    // A loop device counts wherever it is mounted; any other device counts only under /media/ or
    // /run/media/.
    return mount.device.startsWith(QStringLiteral("/dev/loop")) || mount.mountPoint.startsWith(QStringLiteral("/media/")) ||
           mount.mountPoint.startsWith(QStringLiteral("/run/media/"));
}

} // namespace

std::optional<MountEntry> mountedVolume(const QString &bundlePath, const QList<MountEntry> &mounts)
{
    std::optional<MountEntry> innermost;
    for (const MountEntry &mount : mounts) {
        // The "/" after the mount point keeps /media/usb from matching a bundle on /media/usb2;
        // when both /media/a and /media/a/b hold the bundle, the longer mount point wins.
        if (mount.mountPoint == u"/" || !isVolume(mount) || !bundlePath.startsWith(mount.mountPoint + u'/'))
            continue;
        if (!innermost || mount.mountPoint.size() > innermost->mountPoint.size())
            innermost = mount;
    }
    return innermost;
}

std::optional<InstallContext> makeInstallContext(const InstallFacts &facts, const QString &applicationIdentifier)
{
    if (facts.environment.value(InstallLayout::disabledVariable) == u"1")
        return std::nullopt;
    const bool force = facts.environment.value(InstallLayout::forceVariable) == u"1";
    if (!force && facts.bundleIdentifier != applicationIdentifier)
        return std::nullopt;
    // Compared in normal form C, so a path spelled with decomposed accents still matches the same
    // path spelled with precomposed ones.
    if (facts.currentBundlePath.normalized(QString::NormalizationForm_C) ==
        facts.resolvedDestinationPath.normalized(QString::NormalizationForm_C))
        return std::nullopt;

    InstallContext context{facts.currentBundlePath, facts.destinationBundlePath, {}, {}, {}, facts.bundleIdentifier};
    if (const auto volume = mountedVolume(facts.currentBundlePath, facts.mounts)) {
        context.mountedVolumePath = volume->mountPoint;
        if (volume->device.startsWith(QStringLiteral("/dev/loop"))) {
            context.volumeDevice = volume->device;
            if (facts.backingFile)
                context.backingImagePath = facts.backingFile(volume->device);
        }
    }
    return context;
}

} // namespace Velmo
