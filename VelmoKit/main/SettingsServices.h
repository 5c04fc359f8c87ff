// What the Settings page needs beyond AppState: the name saver that outlives it, the
// microphones, the permission probes, the desktop's accessibility settings, the updater
// and the version. The composition root fills one and hands it to the main window.
#pragma once

#include <QString>

#include <functional>

namespace Velmo {

class AccessibilitySettingsPane;
class AudioInputManager;
class PermissionChecks;
class ProfileNameSaver;

struct SettingsServices {
    ProfileNameSaver &profileSaver;
    AudioInputManager &audioInputs;
    const PermissionChecks &permissions;
    AccessibilitySettingsPane &accessibilitySettings;
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;
    QString version;
    // Whether the desktop lets the app leave the taskbar; without it the choice is kept
    // but not offered.
    bool offersTaskbarChoice = false;
};

} // namespace Velmo
