// The installer window: 420 × 220, titled "Install Velmo Rire", neither resizable nor
// minimisable, centred, around InstallerView with the coordinator.
#pragma once

#include <memory>

class QQuickView;

namespace Velmo {

class InstallerCoordinator;

std::unique_ptr<QQuickView> makeInstallerWindow(InstallerCoordinator &coordinator);

} // namespace Velmo
