#include "PlatformServices.h"

#include "audio/SystemAudio.h"
#include "core/SettingsPreferenceStore.h"
#include "platform/linux/DesktopAccessibilityPreferences.h"
#include "platform/linux/DesktopPermissionChecks.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/KeychainSessionStore.h"
#include "platform/linux/QtAudioInputCatalog.h"
#include "platform/linux/QtWebSocket.h"
#include "platform/linux/X11WindowHints.h"
#include "platform/linux/XdgAutostartLoginItem.h"

namespace Velmo {

PlatformServices systemPlatform()
{
    PlatformServices platform;
    platform.preferences = std::make_unique<SettingsPreferenceStore>();
    platform.sessionStore = std::make_unique<KeychainSessionStore>();
    platform.urlOpener = std::make_unique<DesktopUrlOpener>();
    platform.loginItem = std::make_unique<XdgAutostartLoginItem>();
    // No per-application Dock policy on this desktop: the choice is kept, nothing else.
    platform.activation = std::make_unique<RecordedApplicationActivation>();
    platform.permissions = std::make_unique<DesktopPermissionChecks>();
    platform.audioInputs = std::make_shared<QtAudioInputCatalog>();
    platform.audio = systemAudioDependencies();
    platform.webSockets = std::make_shared<QtWebSocketFactory>();
    platform.clock = &Clock::system();
    platform.accessibility = std::make_unique<DesktopAccessibilityPreferences>();
    platform.prepareBubbleWindow = showOnAllWorkspaces;
    return platform;
}

} // namespace Velmo
