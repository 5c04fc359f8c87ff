/*
 * Plain functions with no state; each clamps or wraps its input so the view gets finite values in
 * a fixed range.
 */
#include "bubble/BubbleVisuals.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velmo::BubbleVisuals {

double barHeight(const QList<float> &bands, int index, bool isLive, bool isTerminal)
{
    if (!isLive || isTerminal || index < 0 || index >= bands.size())
        return minBarHeight;
    const float band = bands.at(index);
    // NaN would pass through every clamp and reach the view as a NaN height.
    const double b = std::isnan(band) ? 0.0 : std::clamp(double(band), 0.0, 1.0);
    // A band of 0.5 gives 4 + 18 × 0.5 = 13, and a band of 1.7 is clamped to 1, giving 22.
    return std::clamp(minBarHeight + (maxBarHeight - minBarHeight) * b, minBarHeight, maxBarHeight);
}

QList<qreal> barHeights(const QList<float> &bands, bool isLive, bool isTerminal)
{
    QList<qreal> heights;
    heights.reserve(barCount);
    for (int i = 0; i < barCount; ++i)
        heights.append(barHeight(bands, i, isLive, isTerminal));
    return heights;
}

double processingDotOpacity(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 0.86;
    // The sine is mapped to 0..1 and smoothstepped so the dot lingers at its ends; a quarter
    // period in, at 0.4 s, u is 1 and the opacity is 0.95.
    const double u = (std::sin(2 * std::numbers::pi * seconds / dotPeriod) + 1) / 2;
    const double s = u * u * (3 - 2 * u);
    return 0.55 + 0.4 * s;
}

double washOffset(double seconds)
{
    const double p = std::fmod(seconds, washPeriod) / washPeriod;
    // fmod keeps the sign of a negative time, so such a phase is moved back into 0..1.
    const double phase = p < 0 ? p + 1 : p;
    const double e = phase < 0.5 ? 2 * phase * phase : 1 - std::pow(2 - 2 * phase, 2) / 2;
    // Phase 0 gives -0.46, phase 1 gives 1, and phase 0.5 gives e = 0.5, so 1.46 × 0.5 - 0.46 =
    // 0.27.
    return (1 + washBandFraction) * e - washBandFraction;
}

QString leadingGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1)
        ++taken;
    // Text with fewer than `count` graphemes is returned whole; otherwise the finder stands at the
    // end of the count-th one.
    return taken < count ? text : text.left(finder.position());
}

} // namespace Velmo::BubbleVisuals
