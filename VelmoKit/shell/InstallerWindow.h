// The installer window: 420 × 220 (taller only when a failure needs more lines), titled
// "Install Velmo Rire", not minimisable, centred, around InstallerView with the
// coordinator.
#pragma once

#include <memory>

class QQuickView;

namespace Velmo {

class InstallerCoordinator;

std::unique_ptr<QQuickView> makeInstallerWindow(InstallerCoordinator &coordinator);

} // namespace Velmo
