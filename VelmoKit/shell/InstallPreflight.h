// Whether this start must first install the program: it runs from somewhere other than
// its place in the user's install folder (a removable disk, a mounted image, a download
// folder), as a bundle of this application. The decision is a function of the
// environment, the bundle's identifier and paths, and the mounts, so tests give those.
//
// On this platform a bundle is the folder that holds the executable, marked by the file
// "bundle.json" ({"identifier": ..., "version": ..., "archive": ...}); its place is
// "<XDG data folder>/app.velmo.Velmo/VelmoRire"; a mounted volume is a loop or removable
// mount the bundle sits on, and the disk image is the file behind that loop device.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmo {

struct InstallContext {
    QString currentBundlePath;     // resolved
    QString destinationBundlePath; // as configured, not resolved
    std::optional<QString> mountedVolumePath;
    std::optional<QString> volumeDevice; // the loop device behind the volume, e.g. /dev/loop3
    std::optional<QString> backingImagePath;
    QString bundleIdentifier;

    bool operator==(const InstallContext &) const = default;
};

struct MountEntry {
    QString mountPoint;
    QString device;
};

struct InstallFacts {
    QMap<QString, QString> environment;
    QString bundleIdentifier; // empty when the bundle has none
    QString currentBundlePath;
    QString destinationBundlePath;
    // The destination with symbolic links resolved, for the comparison only.
    QString resolvedDestinationPath;
    QList<MountEntry> mounts;
    // The file behind a loop device, when there is one.
    std::function<std::optional<QString>(const QString &device)> backingFile;
};

namespace InstallLayout {
// No white space in the folder's name: xdg-open without a known desktop splits a desktop
// entry's Exec at the first space, quotes or not, and could not start the program.
inline const QString bundleName = QStringLiteral("VelmoRire");
// What earlier builds named that folder, beside it: an install replaces such a copy too.
inline const QStringList earlierBundleNames = {QStringLiteral("Velmo Rire")};
inline const QString metadataFile = QStringLiteral("bundle.json");
inline const QString executableName = QStringLiteral("velmo");
// What a bundle folder holds: the program, its metadata and its icons.
inline const QStringList shippedEntries = {executableName, metadataFile, QStringLiteral("icons")};
inline const QString disabledVariable = QStringLiteral("VELMO_INSTALL_PREFLIGHT_DISABLED");
inline const QString forceVariable = QStringLiteral("VELMO_INSTALL_PREFLIGHT_FORCE");
} // namespace InstallLayout

std::optional<InstallContext> makeInstallContext(const InstallFacts &facts, const QString &applicationIdentifier);

// The innermost loop or removable mount holding `bundlePath`; never "/".
std::optional<MountEntry> mountedVolume(const QString &bundlePath, const QList<MountEntry> &mounts);

} // namespace Velmo
