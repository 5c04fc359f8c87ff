// The colour tokens every view draws with. Fixed colours are sRGB at full opacity, made
// once on first use and shared; ink colours are the desktop's primary text colour at a
// fixed opacity, so they turn light in a dark appearance and dark in a light one.
#pragma once

#include <QColor>

namespace Velmo::Palette {

// `color` with its opacity multiplied by `factor`.
QColor withOpacity(const QColor &color, double factor);

// The desktop's primary foreground colour (window text of the application palette).
QColor primaryInk();
// The desktop's window colour, what pages and sheets are drawn on.
QColor windowSurface();
// Whether the desktop's appearance is dark (its text is light).
bool isDark();
// What a card is drawn on: the window, or in a dark appearance, where a shadow does not
// show, the window a shade lighter.
inline constexpr double cardTintOpacity = 0.04;
QColor cardSurface();

const QColor &accent();
const QColor &accentWash();
const QColor &gold();
const QColor &goldWash();
const QColor &success(); // the accent
const QColor &danger();
const QColor &toneSuccess(); // the accent
const QColor &toneWarning(); // the desktop toolkit's standard orange
const QColor &toneError();   // danger
const QColor &toneInfo();    // the accent
const QColor &tonePremium(); // gold

// Ink colours: primaryInk() at a fixed opacity.
inline constexpr double secondaryInkOpacity = 0.55;
inline constexpr double subtleFillOpacity = 0.05;
inline constexpr double faintFillOpacity = 0.04;
inline constexpr double hairlineOpacity = 0.06;
QColor secondaryInk();
QColor subtleFill();
QColor faintFill();
QColor hairline();
QColor toneNeutral(); // secondaryInk

// Text in a colour of the palette: the colour's own hue, darker (light appearance) or
// lighter (dark appearance) where the colour itself would not read on a card's row or on
// its own wash. Fills keep the palette colour.
QColor textInk(const QColor &hue);
// A symbol that carries meaning (a status, a section's mark) in a colour of the palette:
// the colour's own hue where it stands out at 3:1, otherwise moved as textInk() does.
QColor iconInk(const QColor &hue);
// The outline of a control that must be seen to be found (a switch's track when off): the
// ink at the opacity that stands out at 3:1 on a row.
QColor controlOutline();
// Text on a filled `fill` (a button, a prominent badge): white where it reads, otherwise a
// dark ink of the fill's hue.
QColor inkOn(const QColor &fill);
// The opacity of primaryInk() text that reads on the window, at least `opacity`.
double readableTextOpacity(double opacity);
// Secondary text: secondaryInk() made as strong as reads on the window (4.5:1), which in a
// light appearance is a little above its nominal opacity.
QColor secondaryText();
// A text field's hint: a notch stronger than secondary text, so that its thin strokes on a
// field's fill still reach 4.5:1 as drawn, not only as a colour.
inline constexpr double placeholderInkOpacity = 0.64;
QColor placeholderText();

// The recording bubble's own colours; the bubble is dark in every appearance.
const QColor &bubbleDictationAccent();
const QColor &bubbleCommandAccent();
const QColor &bubbleSurface();
const QColor &bubbleCardSurface();
const QColor &bubbleError();

} // namespace Velmo::Palette
