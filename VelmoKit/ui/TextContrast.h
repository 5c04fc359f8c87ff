// Contrast of text against what it is drawn on, as the WCAG defines it (relative luminance
// of sRGB colours, 1:1 to 21:1), and the inks that keep text readable: a colour's own hue
// made darker on a light surface or lighter on a dark one until it reaches the ratio.
#pragma once

#include <QColor>

namespace Velmo::TextContrast {

// What body text needs.
inline constexpr double minimumRatio = 4.5;
// What a symbol that carries meaning needs.
inline constexpr double minimumGraphicRatio = 3.0;

// `top` (with its opacity) laid over the opaque `bottom`.
QColor composite(const QColor &top, const QColor &bottom);
// The ratio between `foreground` (laid over `background` when translucent) and `background`.
double ratio(const QColor &foreground, const QColor &background);

// `hue` itself when it reads on `surface`, otherwise the nearest lightness of the same hue
// and saturation that does. Opaque.
QColor readableInk(const QColor &hue, const QColor &surface, double minimum = minimumRatio);
// The smallest opacity of `ink` over `surface` that reads, at least `opacity`.
double readableOpacity(const QColor &ink, const QColor &surface, double opacity, double minimum = minimumRatio);

} // namespace Velmo::TextContrast
