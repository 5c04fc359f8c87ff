// Everything the application takes from the operating system, in one bundle: the
// preference and secret stores, the browser, the login item, permissions, audio devices,
// sockets and the clock. systemPlatform() makes this desktop's; tests hand the
// composition root in-process models instead.
#pragma once

#include "audio/AudioService.h"
#include "core/PreferenceStore.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"
#include "platform/AccessibilityPreferences.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/AccessibilityTree.h"
#include "platform/Clipboard.h"
#include "platform/FocusedWindowClass.h"
#include "platform/FocusedWindowFacts.h"
#include "platform/HotkeyPlatform.h"
#include "platform/KeySynthesizer.h"
#include "platform/Updater.h"
#include "platform/ApplicationActivation.h"
#include "platform/AudioInputCatalog.h"
#include "platform/LoginItem.h"
#include "platform/MicrophonePermission.h"
#include "platform/PermissionChecks.h"
#include "platform/PrimarySelection.h"
#include "platform/ProcessRunner.h"
#include "platform/SessionStore.h"
#include "platform/UrlOpener.h"
#include "platform/WebSocket.h"
#include "shell/InstallPreflight.h"
#include "shell/RunningCopies.h"

#include <functional>
#include <memory>

class QWindow;

namespace Velmo {

struct PlatformServices {
    std::unique_ptr<PreferenceStore> preferences;
    std::unique_ptr<SessionStore> sessionStore;
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<ApplicationActivation> activation;
    std::unique_ptr<PermissionChecks> permissions;
    // Asks for microphone access and opens its settings; none: access is always granted.
    std::unique_ptr<MicrophonePermission> microphonePermission;
    std::shared_ptr<AudioInputCatalog> audioInputs;
    AudioService::Dependencies audio;
    std::shared_ptr<WebSocketFactory> webSockets;
    Clock *clock = &Clock::system();
    // The desktop's accessibility settings for the views; none means all off.
    std::unique_ptr<AccessibilityPreferences> accessibility;
    // The window manager's hints for the bubble window that Qt's flags do not set.
    std::function<void(QWindow &)> prepareBubbleWindow;
    // Whether a compositing manager blends translucent windows; none means it does.
    std::function<bool()> compositingManagerRunning;

    // The session driver's keyboard: the hotkey, the session keys and the modifiers.
    HotkeyPlatform hotkeys;
    // The focused application, read and written through its accessibility tree, the
    // clipboard and synthetic keys; and the desktop's page where access is granted.
    std::unique_ptr<AccessibilityTree> accessibilityTree;
    // Where the tree is read (another application may answer slowly or not at all); none:
    // on the main thread, at once.
    std::shared_ptr<Executor> accessibilityTreeReads;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<KeySynthesizer> keySynthesizer;
    // What tells a terminal apart, and where its selection is read and its paste put; none:
    // terminals known by their accessibility role only, and no selection read in them.
    std::unique_ptr<FocusedWindowClass> focusedWindowClass;
    std::unique_ptr<PrimarySelection> primarySelection;
    // The focused window's program and title as the window system gives them; none: the
    // context describes only what the accessibility tree shows.
    std::unique_ptr<FocusedWindowFacts> focusedWindowFacts;
    std::unique_ptr<AccessibilitySettingsPane> accessibilitySettingsPane;
    std::unique_ptr<Updater> updater;
    // The installer's view of this system; none: the program never installs itself.
    std::function<InstallFacts()> installFacts;
    std::unique_ptr<ProcessRunner> processes;
    std::unique_ptr<RunningCopies> runningCopies;
    std::function<QStringList(const QString &)> listFolder;
};

// This desktop's implementation of every seam.
PlatformServices systemPlatform();

} // namespace Velmo
