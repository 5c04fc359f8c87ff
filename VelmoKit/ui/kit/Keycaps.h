// The measurements and rules of the keycaps: the flat key of the hotkey summary, the key
// in relief with its press and breathing looks, the keys of each hotkey mode and the keys
// of a shortcut row. The keys of a mode come from its binding on this platform, so the
// caps show the key the user really presses (the right Ctrl key for "fn").
#pragma once

#include "core/AppEnums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo {

enum class KeycapSize { full, compact };

// What one key in relief shows; a width of none means automatic.
struct PhysicalKeycapSpec {
    QString label;
    QString caption;
    QString cornerLabel;
    QString systemImage;
    std::optional<double> width;
    bool operator==(const PhysicalKeycapSpec &) const = default;
};

struct PhysicalKeycapMetrics {
    double height;
    double spaceBarWidth;
    double keyWidth;
    double labelAloneSize;
    double captionedLabelSize;
    double captionSize;
    double captionSpacing;
    double symbolLabelSize;
    double symbolSize;
    double symbolInset;
    double cornerLabelSize;
    double cornerLabelInset;
    double groupSpacing;
    double groupPlusSize;
    double groupRightModifierWidth;
    double groupSpaceWidth;
};

const PhysicalKeycapMetrics &physicalKeycapMetrics(KeycapSize size);

// The given width, else the space-bar width for a caption or else a label of exactly
// "Space", else the width of any other key.
double physicalKeycapWidth(const PhysicalKeycapSpec &key, KeycapSize size);

// The keys of a hotkey mode, left to right; a combination is joined by a "+" sign.
QList<PhysicalKeycapSpec> physicalKeycapGroupKeys(HotkeyMode mode, KeycapSize size);

// A key of a shortcut row: "Space" 104 wide, "Shift" and "Esc" 74 (exact), others automatic.
std::optional<double> shortcutKeyWidth(const QString &label);

// The flat keys of the hotkey summary and the name a screen reader says for them.
QStringList hotkeySummaryKeys(HotkeyMode mode);
QString hotkeySummaryAccessibleName(HotkeyMode mode);

// How a key in relief looks at one moment. `breathingPeak` is the phase of its pulse;
// with reduce motion the key does not pulse or swell and shows a steady ring instead.
struct PhysicalKeycapLook {
    double pressScale;     // the press shrink
    double breathingScale; // the pulse's swell
    double offsetY;
    double breathingRingOpacity;
    double glowOpacity;
    double glowRadius;

    double scale() const { return pressScale * breathingScale; }
};
PhysicalKeycapLook physicalKeycapLook(bool isPressed, bool isBreathing, bool breathingPeak, bool reduceMotion);

} // namespace Velmo
