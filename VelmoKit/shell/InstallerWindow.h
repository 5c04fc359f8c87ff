// The installer window: a fixed 420 × 220 (taller only when a failure needs more lines),
// titled "Install Velmo Rire", not minimisable, centred, with the app's icon, around
// InstallerView with the coordinator. Closing it tells the coordinator.
#pragma once

#include <memory>

class QQuickView;

namespace Velmo {

class InstallerCoordinator;

std::unique_ptr<QQuickView> makeInstallerWindow(InstallerCoordinator &coordinator);

} // namespace Velmo
