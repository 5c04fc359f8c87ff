// The accessibility-settings model for tests: holds settings and reports each change.
#pragma once

#include "platform/AccessibilityPreferences.h"

namespace Velmo {

// Starts with the given settings and emits nothing on construction, so settingsChanged fires only
// for later calls to set.
class InMemoryAccessibilityPreferences final : public AccessibilityPreferences {
    Q_OBJECT
public:
    explicit InMemoryAccessibilityPreferences(AccessibilitySettings settings = {}, QObject *parent = nullptr)
        : AccessibilityPreferences(parent)
        , m_settings(settings)
    {
    }
    AccessibilitySettings settings() const override { return m_settings; }
    void set(AccessibilitySettings settings)
    {
        // Setting equal settings emits nothing, so a test can count settingsChanged to show that
        // only real changes are reported.
        if (settings == m_settings)
            return;
        m_settings = settings;
        Q_EMIT settingsChanged();
    }

private:
    AccessibilitySettings m_settings;
};

} // namespace Velmo
