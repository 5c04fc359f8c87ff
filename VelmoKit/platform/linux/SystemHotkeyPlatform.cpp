#include "platform/linux/SystemHotkeyPlatform.h"

#include "foundation/AppLog.h"
#include "platform/linux/QtLocalKeyMonitors.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11GlobalKeyMonitors.h"
#include "platform/linux/X11HotKeyRegistrar.h"
#include "platform/linux/X11KeyEventTaps.h"
#include "platform/linux/X11ModifierState.h"

namespace Velmo {

HotkeyPlatform systemHotkeyPlatform()
{
    QString unavailable;
    const auto connection = X11Connection::open(&unavailable);
    if (!connection)
        AppLog::error(LogCategory::Hotkey, unavailable);
    return {
        std::make_shared<X11KeyEventTaps>(connection, unavailable),
        std::make_shared<X11HotKeyRegistrar>(connection, unavailable),
        std::make_shared<QtLocalKeyMonitors>(),
        std::make_shared<X11GlobalKeyMonitors>(connection),
        std::make_shared<X11ModifierState>(connection),
    };
}

} // namespace Velmo
