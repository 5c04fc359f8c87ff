// Opens the desktop settings' accessibility page (GNOME Settings, "universal-access").
#pragma once

#include "platform/AccessibilitySettingsPane.h"

namespace Velmo {

class GnomeAccessibilitySettingsPane final : public AccessibilitySettingsPane {
public:
    bool open() override;
};

} // namespace Velmo
