// The arithmetic of the bubble's moving parts, as plain functions of their inputs: the
// waveform's bar heights, the breathing of the processing dot, the sweep of the progress
// wash, and the badge's label. The view model calls them; QML only draws the results.
#pragma once

#include <QList>
#include <QString>

namespace Velmo::BubbleVisuals {

inline constexpr int barCount = 10;
inline constexpr double minBarHeight = 4;
inline constexpr double maxBarHeight = 22;
inline constexpr double frameInterval = 1.0 / 30; // the animations redraw at most 30 times a second
inline constexpr double dotPeriod = 1.6;
inline constexpr double washPeriod = 1.9;
inline constexpr double washBandFraction = 0.46;
inline constexpr int badgeLabelGraphemes = 4;

// Bar `index` of the waveform: 4 + 18 * band (band clamped to 0..1) while live, else 4.
// A missing band, and one that is not a number, reads as silence.
double barHeight(const QList<float> &bands, int index, bool isLive, bool isTerminal);
QList<qreal> barHeights(const QList<float> &bands, bool isLive, bool isTerminal);

// The dot breathes between 0.55 and 0.95 every 1.6 s (smoothstep of a sine), in phase with
// the clock; steady at 0.86 with reduce motion.
double processingDotOpacity(double seconds, bool reduceMotion);

// The wash band's left edge as a fraction of the capsule's width: from -0.46 (just outside
// the left edge) to 1 (past the right edge) every 1.9 s, easing in and out.
double washOffset(double seconds);

// The first `count` user-perceived characters of `text`.
QString leadingGraphemes(const QString &text, int count);

} // namespace Velmo::BubbleVisuals
