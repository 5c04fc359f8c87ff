// The facts the install decision needs, read from this system: the environment, the
// running bundle (the executable's folder) and its metadata, the install place under the
// XDG data folder, the mounts (/proc/self/mountinfo) and the files behind loop devices
// (/sys/block/loopN/loop/backing_file). No program is run for any of it.
#pragma once

#include "shell/InstallPreflight.h"

#include <QStringList>

namespace Velmo {

InstallFacts systemInstallFacts();
// The names at the top of a folder, hidden ones included.
QStringList folderEntries(const QString &path);
// Mount points and devices as the kernel lists them.
QList<MountEntry> parseMountInfo(const QByteArray &mountInfo);

} // namespace Velmo
