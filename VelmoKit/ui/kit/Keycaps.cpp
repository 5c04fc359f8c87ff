#include "ui/kit/Keycaps.h"

#include "core/HotkeyBinding.h"

namespace Velmo {

namespace {

const QString space = QStringLiteral("Space");

// The caption a Mac keyboard prints under a modifier has no counterpart on this
// platform's keys, which print the name itself; the right-hand keys carry an "R".
PhysicalKeycapSpec modifierKey(quint32 modifierFlag)
{
    return {modifierKeyCapLabel(modifierFlag), {}, {}, {}, std::nullopt};
}

} // namespace

const PhysicalKeycapMetrics &physicalKeycapMetrics(KeycapSize size)
{
    static const PhysicalKeycapMetrics full{48, 96, 62, 15, 17, 10, 2, 11, 15, 8, 10, 7, 10, 16, 74, 104};
    static const PhysicalKeycapMetrics compact{32, 64, 40, 12, 13, 8, 0, 9, 12, 5, 8, 5, 6, 12, 50, 64};
    return size == KeycapSize::full ? full : compact;
}

double physicalKeycapWidth(const PhysicalKeycapSpec &key, KeycapSize size)
{
    if (key.width)
        return *key.width;
    const bool spaceBar = key.caption == space || key.label == space;
    const PhysicalKeycapMetrics &metrics = physicalKeycapMetrics(size);
    return spaceBar ? metrics.spaceBarWidth : metrics.keyWidth;
}

QList<PhysicalKeycapSpec> physicalKeycapGroupKeys(HotkeyMode mode, KeycapSize size)
{
    const PhysicalKeycapMetrics &metrics = physicalKeycapMetrics(size);
    const HotkeyBinding binding = hotkeyBinding(mode);
    if (binding.isSingleKey()) {
        PhysicalKeycapSpec key{keyCapLabel(binding.key), {}, QStringLiteral("R"), {}, std::nullopt};
        // The push-to-talk key of the default mode keeps the automatic width, as the
        // Fn key it stands in for does.
        if (mode != HotkeyMode::fn)
            key.width = metrics.groupRightModifierWidth;
        return {key};
    }
    return {modifierKey(binding.modifierFlag),
            {keyCapLabel(binding.key), {}, {}, {}, metrics.groupSpaceWidth}};
}

std::optional<double> shortcutKeyWidth(const QString &label)
{
    if (label == space)
        return 104;
    if (label == QLatin1String("Shift") || label == QLatin1String("Esc"))
        return 74;
    return std::nullopt;
}

QStringList hotkeySummaryKeys(HotkeyMode mode)
{
    const HotkeyBinding binding = hotkeyBinding(mode);
    if (binding.isSingleKey())
        return {keyCapLabel(binding.key)};
    return {modifierKeyCapLabel(binding.modifierFlag), keyCapLabel(binding.key)};
}

QString hotkeySummaryAccessibleName(HotkeyMode mode)
{
    return hotkeyKeyName(mode);
}

PhysicalKeycapLook physicalKeycapLook(bool isPressed, bool isBreathing, bool breathingPeak, bool reduceMotion)
{
    // A still key shows the pulse's peak ring, without the swell.
    const bool peak = isBreathing && (breathingPeak || reduceMotion);
    const double pressScale = isPressed ? 0.955 : 1.0;
    const double swell = isBreathing && breathingPeak && !reduceMotion ? 1.065 : 1.0;
    return {pressScale, swell, isPressed ? 2.0 : 0.0, isBreathing ? (peak ? 0.5 : 0.14) : 0.0,
            peak ? 0.24 : 0.0, peak ? 18.0 : 0.0};
}

} // namespace Velmo
