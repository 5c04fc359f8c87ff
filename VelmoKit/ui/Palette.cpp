#include "ui/Palette.h"

#include "ui/TextContrast.h"

#include <QGuiApplication>
#include <QPalette>

namespace Velmo::Palette {

namespace {
QColor srgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}
} // namespace

QColor withOpacity(const QColor &color, double factor)
{
    QColor result = color;
    result.setAlphaF(float(color.alphaF() * factor));
    return result;
}

QColor primaryInk()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Qt::black;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

QColor windowSurface()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Qt::white;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

bool isDark()
{
    return primaryInk().lightnessF() > 0.5;
}

QColor cardSurface()
{
    return isDark() ? TextContrast::composite(withOpacity(primaryInk(), cardTintOpacity), windowSurface())
                    : windowSurface();
}

namespace {

// Text on a row or tile lies on a card under a faint fill of the ink at most; text in a
// tone lies on that tone's wash at most (chips, badges, banners), which may itself sit on
// such a fill (a banner in a section). Cards are a shade lighter than the window in a dark
// appearance, so the fills are laid over the card.
constexpr double textFillOpacity = 0.06;
constexpr double toneWashOpacity = 0.14;

// Small text and symbols are drawn with strokes thinner than a pixel, whose strongest
// pixels stay short of the ink's own colour: inks are chosen with room to spare, so what is
// drawn still reaches the ratio. Text, in the rounded face down to 11 px, has the thinnest
// strokes and keeps the most.
constexpr double textMinimum = TextContrast::minimumRatio * 1.3;
constexpr double symbolMinimum = TextContrast::minimumGraphicRatio * 1.15;

QColor textSurface()
{
    return TextContrast::composite(withOpacity(primaryInk(), textFillOpacity), cardSurface());
}

// The surface a mark in `hue` reads worst on: a row's fill on a card, or the hue's own wash
// over that fill, whichever is nearer to the hue.
QColor toneSurface(const QColor &hue)
{
    const QColor wash = TextContrast::composite(withOpacity(hue, toneWashOpacity), textSurface());
    return TextContrast::ratio(hue, textSurface()) < TextContrast::ratio(hue, wash) ? textSurface() : wash;
}

} // namespace

QColor textInk(const QColor &hue)
{
    return TextContrast::readableInk(hue, toneSurface(hue), textMinimum);
}

QColor iconInk(const QColor &hue)
{
    return TextContrast::readableInk(hue, toneSurface(hue), symbolMinimum);
}

QColor inkOn(const QColor &fill)
{
    const QColor opaqueFill = TextContrast::composite(fill, windowSurface());
    if (TextContrast::ratio(Qt::white, opaqueFill) >= TextContrast::minimumRatio)
        return Qt::white;
    return TextContrast::readableInk(fill, opaqueFill, textMinimum);
}

QColor controlOutline()
{
    return withOpacity(primaryInk(), TextContrast::readableOpacity(primaryInk(), textSurface(), hairlineOpacity, symbolMinimum));
}

double readableTextOpacity(double opacity)
{
    return TextContrast::readableOpacity(primaryInk(), textSurface(), opacity, textMinimum);
}

// Function-local statics: made once, on first use, safely from any thread. An alias reads
// the colour it names, so it is right whichever of the two is read first.
const QColor &accent()
{
    static const QColor color = srgb(0.18, 0.49, 0.431);
    return color;
}
const QColor &accentWash()
{
    static const QColor color = srgb(0.91, 0.961, 0.945);
    return color;
}
const QColor &gold()
{
    static const QColor color = srgb(0.949, 0.718, 0.02);
    return color;
}
const QColor &goldWash()
{
    static const QColor color = srgb(0.996, 0.973, 0.882);
    return color;
}
const QColor &success() { return accent(); }
const QColor &danger()
{
    static const QColor color = srgb(0.75, 0.22, 0.17);
    return color;
}
const QColor &toneSuccess() { return accent(); }
const QColor &toneWarning()
{
    // The standard orange of the desktop toolkits (#FF9500 in light appearance).
    static const QColor color = srgb(1.0, 0.584, 0.0);
    return color;
}
const QColor &toneError() { return danger(); }
const QColor &toneInfo() { return accent(); }
const QColor &tonePremium() { return gold(); }

QColor secondaryInk() { return withOpacity(primaryInk(), secondaryInkOpacity); }
QColor secondaryText() { return withOpacity(primaryInk(), readableTextOpacity(secondaryInkOpacity)); }
QColor placeholderText() { return withOpacity(primaryInk(), readableTextOpacity(placeholderInkOpacity)); }
QColor subtleFill() { return withOpacity(primaryInk(), subtleFillOpacity); }
QColor faintFill() { return withOpacity(primaryInk(), faintFillOpacity); }
QColor hairline() { return withOpacity(primaryInk(), hairlineOpacity); }
QColor toneNeutral() { return secondaryInk(); }

const QColor &bubbleDictationAccent()
{
    static const QColor color = srgb(0.227, 0.604, 0.533);
    return color;
}
const QColor &bubbleCommandAccent()
{
    static const QColor color = srgb(0.961, 0.784, 0.259);
    return color;
}
const QColor &bubbleSurface()
{
    static const QColor color = srgb(0.075, 0.078, 0.067);
    return color;
}
const QColor &bubbleCardSurface()
{
    static const QColor color = srgb(0.094, 0.094, 0.082);
    return color;
}
const QColor &bubbleError()
{
    static const QColor color = srgb(0.95, 0.32, 0.24);
    return color;
}

} // namespace Velmo::Palette
