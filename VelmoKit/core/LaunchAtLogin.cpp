/*
 * Maps a login item's platform status onto the status the settings page shows, and registers or
 * unregisters the item to match the toggle, acting only when the current status disagrees with it.
 */
#include "core/LaunchAtLogin.h"

namespace Velmo {

LaunchAtLoginRegistrationStatus LaunchAtLoginRegistrationStatus::from(LoginItem::Status status)
{
    switch (status) {
    case LoginItem::Status::notRegistered:
    case LoginItem::Status::notFound:
        return disabled();
    case LoginItem::Status::enabled:
        return enabled();
    case LoginItem::Status::requiresApproval:
        return requiresApproval();
    // An unknown status, and any value the switch does not list, falls through to unavailable.
    case LoginItem::Status::unknown:
        break;
    }
    return unavailable();
}

void setLaunchAtLogin(LoginItem &item, bool enabled)
{
    const LoginItem::Status status = item.status();
    if (enabled) {
        if (status == LoginItem::Status::notRegistered || status == LoginItem::Status::notFound)
            item.registerItem();
    } else if (status == LoginItem::Status::enabled || status == LoginItem::Status::requiresApproval) {
        item.unregisterItem();
    }
}

} // namespace Velmo
