// The desktop's accessibility settings, read through the XDG desktop portal's Settings
// interface on the session bus and followed through its change signal: GNOME's
// "enable-animations" (off = reduce motion) and "high-contrast", and the portal's own
// "contrast" preference. No desktop here publishes a reduce-transparency setting, so it
// stays off. Without a portal every setting stays off.
#pragma once

#include "platform/AccessibilityPreferences.h"

#include <QDBusMessage>

namespace Velmo {

class DesktopAccessibilityPreferences final : public AccessibilityPreferences {
    Q_OBJECT
public:
    explicit DesktopAccessibilityPreferences(QObject *parent = nullptr);
    AccessibilitySettings settings() const override { return m_settings; }

public Q_SLOTS:
    // The portal's change signal: namespace, key, value (D-Bus delivers only to public slots).
    void onSettingChanged(const QDBusMessage &message);

private:
    void read(const QString &nameSpace, const QString &key);
    void apply(const QString &nameSpace, const QString &key, const QVariant &value);

    AccessibilitySettings m_settings;
    bool m_gnomeHighContrast = false;
    bool m_portalHighContrast = false;
};

} // namespace Velmo
