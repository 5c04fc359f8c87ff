// Whether a process runs a terminal: it holds the master side of a pseudo-terminal (an
// open /dev/ptmx), whatever its window is called. Reads /proc; a process of another user,
// or one that is gone, tells nothing and is no terminal.
#pragma once

#include <QString>

#include <sys/types.h>

namespace Velmo {

// `procRoot`: where the process table is (tests point it at a fixture).
bool holdsPseudoTerminalMaster(pid_t pid, const QString &procRoot = QStringLiteral("/proc"));

} // namespace Velmo
