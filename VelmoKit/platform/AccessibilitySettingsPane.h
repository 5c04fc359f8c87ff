// Opens the desktop's accessibility settings, where the user turns assistive technologies
// on. GnomeAccessibilitySettingsPane (platform/linux) starts the settings program;
// RecordingAccessibilitySettingsPane counts the requests.
#pragma once

namespace Velmo {

class AccessibilitySettingsPane {
public:
    virtual ~AccessibilitySettingsPane() = default;
    // False when the desktop has no such pane.
    virtual bool open() = 0;
};

class RecordingAccessibilitySettingsPane final : public AccessibilitySettingsPane {
public:
    bool open() override
    {
        ++openCalls;
        return true;
    }
    int openCalls = 0;
};

} // namespace Velmo
