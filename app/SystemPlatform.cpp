/*
 * Builds this desktop's PlatformServices, giving each seam its Linux implementation over Qt, X11,
 * AT-SPI, PulseAudio, the XDG autostart and the secret store. A few parts are shared rather than
 * separate: one audio input catalog serves both the audio inputs and the permission checks, one
 * system keyboard supplies both the hotkeys and the key synthesizer, and the accessibility tree
 * reads on an executor that is also exposed as accessibilityTreeReads.
 */
#include "PlatformServices.h"

#include "audio/SystemAudio.h"
#include "core/SettingsPreferenceStore.h"
#include "platform/linux/AtspiAccessibilityTree.h"
#include "platform/linux/DesktopAccessibilityPreferences.h"
#include "platform/linux/DesktopPermissionChecks.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/GnomeAccessibilitySettingsPane.h"
#include "platform/linux/KeychainSessionStore.h"
#include "platform/linux/PulseAudioInputCatalog.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtPrimarySelection.h"
#include "platform/linux/QtProcessRunner.h"
#include "platform/linux/QtWebSocket.h"
#include "platform/linux/SystemMicrophonePermission.h"
#include "platform/linux/SystemHotkeyPlatform.h"
#include "platform/linux/X11FocusedWindowClass.h"
#include "platform/linux/X11FocusedWindowFacts.h"
#include "platform/linux/X11WindowHints.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "shell/SingleInstance.h"
#include "shell/SystemInstallFacts.h"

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
    platform.microphonePermission = std::make_unique<SystemMicrophonePermission>();
    // Made before the permission checks, which take this same shared catalog; the other order
    // would hand them an empty pointer.
    platform.audioInputs = std::make_shared<PulseAudioInputCatalog>();
    platform.permissions = std::make_unique<DesktopPermissionChecks>(platform.audioInputs);
    platform.audio = systemAudioDependencies();
    platform.webSockets = std::make_shared<QtWebSocketFactory>();
    platform.clock = &Clock::system();
    platform.accessibility = std::make_unique<DesktopAccessibilityPreferences>();
    platform.prepareBubbleWindow = showOnAllWorkspaces;
    platform.compositingManagerRunning = compositingManagerRunning;
    // Its hotkeys and key synthesizer are moved out one at a time, so keyboard holds neither once
    // both moves are done.
    SystemKeyboard keyboard = systemKeyboard();
    platform.hotkeys = std::move(keyboard.hotkeys);
    // Created before the tree so that the tree and the composition read on the same executor.
    platform.accessibilityTreeReads = Executor::create(QStringLiteral("Velmo.AccessibilityService.Reads"));
    platform.accessibilityTree = std::make_unique<AtspiAccessibilityTree>(platform.accessibilityTreeReads);
    platform.clipboard = std::make_unique<QtClipboard>();
    platform.keySynthesizer = std::move(keyboard.keySynthesizer);
    platform.focusedWindowClass = std::make_unique<X11FocusedWindowClass>();
    platform.primarySelection = std::make_unique<QtPrimarySelection>();
    platform.focusedWindowFacts = std::make_unique<X11FocusedWindowFacts>();
    platform.accessibilitySettingsPane = std::make_unique<GnomeAccessibilitySettingsPane>();
    // No update feed on this platform: updates come with the packages.
    platform.updater = std::make_unique<UnavailableUpdater>();
    platform.installFacts = systemInstallFacts;
    platform.processes = std::make_unique<QtProcessRunner>();
    // The same socket path that main listens on through SingleInstance, so both look for other
    // copies at one place.
    platform.runningCopies = std::make_unique<ProcRunningCopies>(SingleInstance::socketPath(QStringLiteral(VELMO_APP_ID)));
    platform.listFolder = folderEntries;
    return platform;
}

} // namespace Velmo
