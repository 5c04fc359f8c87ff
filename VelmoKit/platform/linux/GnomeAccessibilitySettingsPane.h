// This desktop's way to accessibility access: assistive technologies turned on through
// the accessibility bus and GNOME's setting, else the desktop settings' accessibility page
// (GNOME Settings, "universal-access") where that program is installed.
#pragma once

#include "platform/AccessibilitySettingsPane.h"

namespace Velmo {

class GnomeAccessibilitySettingsPane final : public AccessibilitySettingsPane {
public:
    std::optional<QString> turnOnAssistiveTechnologies() override;
    bool open() override;
};

} // namespace Velmo
