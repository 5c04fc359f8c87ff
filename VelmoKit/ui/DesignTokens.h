// The design tokens as QML sees them: the singleton `Tokens` of the module Velmo.Ui, a
// read-only view of Palette, StatusTone, Elevation and Motion. The ink colours notify when
// the desktop's palette changes (light and dark appearance).
#pragma once

#include "ui/StatusTone.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

struct MotionToken;

class DesignTokens final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Tokens)
    QML_SINGLETON

    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentWash READ accentWash CONSTANT)
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor goldWash READ goldWash CONSTANT)
    Q_PROPERTY(QColor success READ accent CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor primaryInk READ primaryInk NOTIFY inkChanged)
    Q_PROPERTY(QColor secondaryInk READ secondaryInk NOTIFY inkChanged)
    Q_PROPERTY(QColor subtleFill READ subtleFill NOTIFY inkChanged)
    Q_PROPERTY(QColor faintFill READ faintFill NOTIFY inkChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY inkChanged)
    // Text in these colours: readable (4.5:1) on the window and on the colour's own wash.
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY inkChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY inkChanged)
    Q_PROPERTY(QColor goldText READ goldText NOTIFY inkChanged)
    Q_PROPERTY(QColor dangerText READ dangerText NOTIFY inkChanged)
    // A meaningful symbol in the accent, and a control's outline (3:1): see Palette.
    Q_PROPERTY(QColor accentIcon READ accentIcon NOTIFY inkChanged)
    Q_PROPERTY(QColor controlOutline READ controlOutline NOTIFY inkChanged)
    // A text field's hint while it is empty.
    Q_PROPERTY(QColor placeholderText READ placeholderText NOTIFY inkChanged)
    // The plate of a card: the window, a shade lighter in a dark appearance.
    Q_PROPERTY(QColor cardSurface READ cardSurface NOTIFY inkChanged)
    Q_PROPERTY(QColor bubbleDictationAccent READ bubbleDictationAccent CONSTANT)
    Q_PROPERTY(QColor bubbleCommandAccent READ bubbleCommandAccent CONSTANT)
    Q_PROPERTY(QColor bubbleSurface READ bubbleSurface CONSTANT)
    Q_PROPERTY(QColor bubbleCardSurface READ bubbleCardSurface CONSTANT)
    Q_PROPERTY(QColor bubbleError READ bubbleError CONSTANT)
    // Shadows as {color, radius, x, y}.
    Q_PROPERTY(QVariantMap cardShadow READ cardShadow CONSTANT)
    Q_PROPERTY(QVariantMap cardContactShadow READ cardContactShadow CONSTANT)
    Q_PROPERTY(QVariantMap keycapShadow READ keycapShadow CONSTANT)
    // Animations as {duration (ms), easing (an Easing.Type), overshoot}.
    Q_PROPERTY(QVariantMap quick READ quick CONSTANT)
    Q_PROPERTY(QVariantMap page READ page CONSTANT)
    Q_PROPERTY(QVariantMap step READ step CONSTANT)
    Q_PROPERTY(QVariantMap bounce READ bounce CONSTANT)

public:
    enum Tone { Neutral, Success, Warning, Error, Info, Premium, Custom };
    Q_ENUM(Tone)

    explicit DesignTokens(QObject *parent = nullptr);

    QColor accent() const;
    QColor accentWash() const;
    QColor gold() const;
    QColor goldWash() const;
    QColor danger() const;
    QColor primaryInk() const;
    QColor secondaryInk() const;
    QColor subtleFill() const;
    QColor faintFill() const;
    QColor hairline() const;
    QColor secondaryText() const;
    QColor accentText() const;
    QColor goldText() const;
    QColor dangerText() const;
    QColor cardSurface() const;
    QColor accentIcon() const;
    QColor controlOutline() const;
    QColor placeholderText() const;
    QColor bubbleDictationAccent() const;
    QColor bubbleCommandAccent() const;
    QColor bubbleSurface() const;
    QColor bubbleCardSurface() const;
    QColor bubbleError() const;
    QVariantMap cardShadow() const;
    QVariantMap cardContactShadow() const;
    QVariantMap keycapShadow() const;
    QVariantMap quick() const;
    QVariantMap page() const;
    QVariantMap step() const;
    QVariantMap bounce() const;

    // A tone's colour and fill; `custom` is the colour of a Custom tone.
    Q_INVOKABLE QColor toneColor(Velmo::DesignTokens::Tone tone, const QColor &custom = {}) const;
    Q_INVOKABLE QColor toneFill(Velmo::DesignTokens::Tone tone, const QColor &custom = {}) const;
    // Text in `color` (a tone's colour), and text on a fill of `fill`: see Palette.
    Q_INVOKABLE QColor textInk(const QColor &color) const;
    Q_INVOKABLE QColor inkOn(const QColor &fill) const;
    // A meaningful symbol in `color` (a tone's colour): see Palette.
    Q_INVOKABLE QColor iconInk(const QColor &color) const;
    // The opacity of primary-ink text that reads on the window, at least `opacity`.
    Q_INVOKABLE double readableTextOpacity(double opacity) const;
    // `color` with its opacity multiplied by `factor`.
    Q_INVOKABLE QColor withOpacity(const QColor &color, double factor) const;

    static StatusTone statusTone(Tone tone, const QColor &custom);
    // An animation curve as QML plays it: {duration (ms), easing, overshoot}.
    static QVariantMap animation(const MotionToken &token);

Q_SIGNALS:
    void inkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Velmo
