// The desktop's accessibility settings that change how views draw: reduce motion (no
// growing, pulsing or sweeping), reduce transparency (surfaces drawn nearly opaque) and
// increased contrast (stronger strokes and text). DesktopAccessibilityPreferences reads
// them from the desktop; InMemoryAccessibilityPreferences is the model tests set.
#pragma once

#include <QObject>

namespace Velmo {

struct AccessibilitySettings {
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increasedContrast = false;
    bool operator==(const AccessibilitySettings &) const = default;
};

class AccessibilityPreferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AccessibilitySettings settings() const = 0;

Q_SIGNALS:
    void settingsChanged();
};

} // namespace Velmo
