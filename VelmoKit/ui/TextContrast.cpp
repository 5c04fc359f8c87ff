/*
 * Computes WCAG relative luminance and contrast ratios for QColors and searches for inks that
 * reach a target ratio. composite() flattens a translucent colour onto an opaque one; ratio() uses
 * it so translucent colours are judged as drawn; readableInk() and readableOpacity() call ratio()
 * in stepwise searches, over lightness and over opacity.
 */
#include "ui/TextContrast.h"

#include <algorithm>
#include <cmath>

namespace Velmo::TextContrast {

namespace {

double linearChannel(double channel)
{
    // The sRGB transfer curve: linear for dark channels, a 2.4 power above; 0.5 becomes about
    // 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

// A little above the minimum, so rounding in the drawn colour never takes it below.
constexpr double margin = 0.1;

} // namespace

QColor composite(const QColor &top, const QColor &bottom)
{
    const QColor upper = top.toRgb();
    const QColor lower = bottom.toRgb();
    const double a = upper.alphaF();
    return QColor::fromRgbF(float(upper.redF() * a + lower.redF() * (1 - a)),
                            float(upper.greenF() * a + lower.greenF() * (1 - a)),
                            float(upper.blueF() * a + lower.blueF() * (1 - a)), 1.0f);
}

double ratio(const QColor &foreground, const QColor &background)
{
    // A translucent background is judged as laid over white.
    const QColor opaqueBackground = composite(background, Qt::white);
    const double a = luminance(composite(foreground, opaqueBackground));
    const double b = luminance(opaqueBackground);
    // The 0.05 on both sides keeps the result finite: black on white gives 1.05 / 0.05 = 21, equal
    // colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableInk(const QColor &hue, const QColor &surface, double minimum)
{
    QColor ink = hue.toHsl();
    // Opacity is dropped, so a translucent hue is judged, and returned, as solid.
    ink.setAlphaF(1.0f);
    if (ratio(ink, surface) >= minimum)
        return ink.toRgb();
    // Away from the surface's lightness: darker on a light surface, lighter on a dark one.
    const bool darken = luminance(composite(surface, Qt::white)) > 0.18;
    const float hueF = ink.hslHueF();
    const float saturation = ink.hslSaturationF();
    float lightness = ink.lightnessF();
    // Steps lightness by 0.01 at most 100 times, aiming at minimum plus margin; it also stops at
    // pure black or white even when the target is not reached.
    for (int step = 0; step < 100; ++step) {
        lightness = std::clamp(lightness + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(hueF, saturation, lightness);
        if (ratio(candidate, surface) >= minimum + margin || lightness <= 0.0f || lightness >= 1.0f)
            return candidate.toRgb();
    }
    return QColor::fromHslF(hueF, saturation, lightness).toRgb();
}

double readableOpacity(const QColor &ink, const QColor &surface, double opacity, double minimum)
{
    QColor candidate = ink;
    // Raises the opacity by 0.01 from the given value; a value that already clears minimum plus
    // margin comes back unchanged, and if none below 1 does, full opacity is returned.
    for (double a = opacity; a < 1.0; a += 0.01) {
        candidate.setAlphaF(float(a));
        if (ratio(candidate, surface) >= minimum + margin)
            return a;
    }
    return 1.0;
}

} // namespace Velmo::TextContrast
