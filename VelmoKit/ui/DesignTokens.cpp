/*
 * Backs the QML Tokens singleton by forwarding each getter to Palette, StatusTone, Elevation or
 * Motion, and by turning shadow and motion tokens into QVariantMaps that QML can read. An event
 * filter on the application emits inkChanged when the application palette changes, which is what
 * drives the properties marked NOTIFY. statusTone maps the QML Tone enum onto StatusTone so that
 * toneColor and toneFill can resolve Custom with a colour the caller passes.
 */
#include "ui/DesignTokens.h"

#include "ui/Elevation.h"
#include "ui/Motion.h"
#include "ui/Palette.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QEvent>

namespace Velmo {

namespace {

QVariantMap shadow(const ShadowToken &token)
{
    // The keys match the {color, radius, x, y} shape the header promises to QML.
    return {{"color", token.color}, {"radius", token.radius}, {"x", token.x}, {"y", token.y}};
}

} // namespace

DesignTokens::DesignTokens(QObject *parent)
    : QObject(parent)
{
    // Without an application instance no filter is installed and inkChanged never fires, though
    // every getter still answers.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool DesignTokens::eventFilter(QObject *watched, QEvent *event)
{
    // Only application-level palette changes are acted on. Every event is still passed to the base
    // filter, so none is swallowed here.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        Q_EMIT inkChanged();
    return QObject::eventFilter(watched, event);
}

QColor DesignTokens::accent() const { return Palette::accent(); }
QColor DesignTokens::accentWash() const { return Palette::accentWash(); }
QColor DesignTokens::gold() const { return Palette::gold(); }
QColor DesignTokens::goldWash() const { return Palette::goldWash(); }
QColor DesignTokens::danger() const { return Palette::danger(); }
QColor DesignTokens::primaryInk() const { return Palette::primaryInk(); }
QColor DesignTokens::secondaryInk() const { return Palette::secondaryInk(); }
QColor DesignTokens::secondaryText() const { return Palette::secondaryText(); }
// These text colours are worked out from the base colour through textInk on every read, not
// stored.
QColor DesignTokens::accentText() const { return Palette::textInk(Palette::accent()); }
QColor DesignTokens::goldText() const { return Palette::textInk(Palette::gold()); }
QColor DesignTokens::dangerText() const { return Palette::textInk(Palette::danger()); }
QColor DesignTokens::cardSurface() const { return Palette::cardSurface(); }
QColor DesignTokens::accentIcon() const { return Palette::iconInk(Palette::accent()); }
QColor DesignTokens::controlOutline() const { return Palette::controlOutline(); }
QColor DesignTokens::placeholderText() const { return Palette::placeholderText(); }
QColor DesignTokens::textInk(const QColor &color) const { return Palette::textInk(color); }
QColor DesignTokens::iconInk(const QColor &color) const { return Palette::iconInk(color); }
QColor DesignTokens::inkOn(const QColor &fill) const { return Palette::inkOn(fill); }
double DesignTokens::readableTextOpacity(double opacity) const { return Palette::readableTextOpacity(opacity); }
QColor DesignTokens::subtleFill() const { return Palette::subtleFill(); }
QColor DesignTokens::faintFill() const { return Palette::faintFill(); }
QColor DesignTokens::hairline() const { return Palette::hairline(); }
QColor DesignTokens::bubbleDictationAccent() const { return Palette::bubbleDictationAccent(); }
QColor DesignTokens::bubbleCommandAccent() const { return Palette::bubbleCommandAccent(); }
QColor DesignTokens::bubbleSurface() const { return Palette::bubbleSurface(); }
QColor DesignTokens::bubbleCardSurface() const { return Palette::bubbleCardSurface(); }
QColor DesignTokens::bubbleError() const { return Palette::bubbleError(); }
// Each read builds a new map from the statically held token.
QVariantMap DesignTokens::cardShadow() const { return shadow(Elevation::card()); }
QVariantMap DesignTokens::cardContactShadow() const { return shadow(Elevation::cardContact()); }
QVariantMap DesignTokens::keycapShadow() const { return shadow(Elevation::keycap()); }
QVariantMap DesignTokens::quick() const { return animation(Motion::quick()); }
QVariantMap DesignTokens::page() const { return animation(Motion::page()); }
QVariantMap DesignTokens::step() const { return animation(Motion::step()); }
QVariantMap DesignTokens::bounce() const { return animation(Motion::bounce()); }

QVariantMap DesignTokens::animation(const MotionToken &token)
{
    const bool spring = token.kind == MotionToken::Kind::spring;
    // playDuration is scaled by 1000 and truncated, so 0.25 becomes 250 ms. Spring tokens get
    // OutBack and every other kind gets InOutQuad; overshoot is passed for both kinds.
    return {{"duration", int(token.playDuration() * 1000)},
            {"easing", int(spring ? QEasingCurve::OutBack : QEasingCurve::InOutQuad)},
            {"overshoot", token.overshoot()}};
}

StatusTone DesignTokens::statusTone(Tone tone, const QColor &custom)
{
    // Every Tone value has its own case.
    switch (tone) {
    case Neutral:
        return StatusTone::Kind::neutral;
    case Success:
        return StatusTone::Kind::success;
    case Warning:
        return StatusTone::Kind::warning;
    case Error:
        return StatusTone::Kind::error;
    case Info:
        return StatusTone::Kind::info;
    case Premium:
        return StatusTone::Kind::premium;
    case Custom:
        // Custom takes the caller's colour, which defaults to an invalid QColor when QML omits it.
        return StatusTone::custom(custom);
    }
    // Reached only for an integer outside the enum, for example one that arrives from QML, which
    // falls back to neutral.
    return StatusTone::Kind::neutral;
}

// A StatusTone is built anew on each call, so Custom follows whatever colour is passed in.
QColor DesignTokens::toneColor(Tone tone, const QColor &custom) const { return statusTone(tone, custom).color(); }
QColor DesignTokens::toneFill(Tone tone, const QColor &custom) const { return statusTone(tone, custom).fill(); }
QColor DesignTokens::withOpacity(const QColor &color, double factor) const
{
    return Palette::withOpacity(color, factor);
}

} // namespace Velmo
