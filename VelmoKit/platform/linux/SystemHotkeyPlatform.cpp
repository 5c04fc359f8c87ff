#include "platform/linux/SystemHotkeyPlatform.h"

#include "foundation/AppLog.h"
#include "platform/linux/QtLocalKeyMonitors.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11GlobalKeyMonitors.h"
#include "platform/linux/X11HotKeyRegistrar.h"
#include "platform/linux/X11KeyEventTaps.h"
#include "platform/linux/X11ModifierState.h"
#include "platform/linux/XTestKeySynthesizer.h"

namespace Velmo {

SystemKeyboard systemKeyboard()
{
    QString unavailable;
    const auto connection = X11Connection::open(&unavailable);
    if (!connection)
        AppLog::error(LogCategory::Hotkey, unavailable);
    HotkeyPlatform hotkeys{
        std::make_shared<X11KeyEventTaps>(connection, unavailable),
        std::make_shared<X11HotKeyRegistrar>(connection, unavailable),
        std::make_shared<QtLocalKeyMonitors>(),
        std::make_shared<X11GlobalKeyMonitors>(connection),
        std::make_shared<X11ModifierState>(connection),
    };
    return {std::move(hotkeys), std::make_unique<XTestKeySynthesizer>(connection)};
}

HotkeyPlatform systemHotkeyPlatform()
{
    return systemKeyboard().hotkeys;
}

} // namespace Velmo
