// The program a process runs, by the file name of its executable ("firefox-esr"): how the
// context names a program to the backend, whether its accessibility tree or the X server
// found it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Velmo {

// From /proc; none for a process of another user, or one that is gone.
std::optional<QString> processExecutableName(qint64 pid);

} // namespace Velmo
