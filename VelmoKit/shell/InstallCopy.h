// Putting the running bundle into its place: checks what stands there, copies the bundle
// beside it under a temporary name, sets an old copy aside, moves the new one in and only
// then removes the old one. Any failure puts things back as they were; when the old copy
// cannot be put back it stays where it was set aside and the failure names that folder,
// so the user is never left without the app. Synchronous file work.
#pragma once

#include "shell/InstallPreflight.h"

#include <QString>

#include <functional>
#include <optional>

namespace Velmo {

enum class InstallErrorKind {
    applicationsNotWritable,
    destinationIsNotVelmoDira,
    destinationIsNewer,
    noSpaceLeft, // the copy failed for want of room in the install place
    installedCopyStillRunning,
    installedCopyLaunchFailed,
    other, // a file-system error, a failure to start, a cancelled wait
};

struct InstallError {
    InstallErrorKind kind = InstallErrorKind::other;
    QString detail; // what failed, for "other"
    // Where the old copy was left when it could not be put back.
    std::optional<QString> keptBackupPath;
    // The version installed at the destination, for destinationIsNewer.
    QString installedVersion;
    // The bundle's size, for noSpaceLeft.
    qint64 neededBytes = 0;
};

// What the installer window shows for `error`; `installPlace` names the folder the
// bundle goes into, as the user knows it (installPlaceName), and `bundleFolder` the
// folder the user started the program from, which the texts tell them to copy by hand.
QString installFailureMessage(const InstallError &error, const QString &installPlace, const QString &bundleFolder);
// The folder that holds the installed bundle, with the home folder written "~".
QString installPlaceName(const QString &destinationBundlePath, const QString &homePath);

struct BundleInfo {
    QString identifier;
    QString version;
    QString archive; // the name of the archive the bundle ships in
};
// The bundle's metadata file; none when missing or unreadable.
std::optional<BundleInfo> readBundleInfo(const QString &bundlePath);

// -1, 0 or 1 as dotted version `a` is older, equal or newer than `b`.
int compareVersions(const QString &a, const QString &b);

// The two steps that change the disk, replaceable so tests can make either fail.
struct InstallFileOperations {
    // Copies folder `from` to `to`; the error's text, or none.
    std::function<std::optional<QString>(const QString &from, const QString &to)> copyTree;
    std::function<bool(const QString &from, const QString &to)> rename;
    // The bytes free for this user in the folder's file system; none: unknown.
    std::function<std::optional<qint64>(const QString &folder)> freeSpace;
};
InstallFileOperations realFileOperations();

// The file steps, with a fresh UUID per attempt. `applicationIdentifier` and
// `runningVersion` identify this build. None on success.
std::optional<InstallError> installCopy(const InstallContext &context, const QString &applicationIdentifier,
                                        const QString &runningVersion,
                                        const InstallFileOperations &files = realFileOperations());

// Anything at the destination must be this application, and not a newer build of it.
std::optional<InstallError> verifyDestinationIsThisApp(const InstallContext &context,
                                                       const QString &applicationIdentifier,
                                                       const QString &runningVersion);

} // namespace Velmo
