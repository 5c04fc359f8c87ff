// The capsule's surface: a rounded fill with a sheen over it that runs from left to right
// through three colours. One picture, painted again only when a colour, the radius or the
// size changes: the waveform's frames, which repaint what lies under the bars, copy the part
// of it they cover instead of filling the rounded shape and its gradient again.
#pragma once

#include "bubble/PaintedPicture.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class CapsuleSurface : public PaintedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY pictureChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY pictureChanged)
    // The sheen's colours at its left end, its middle and its right end.
    Q_PROPERTY(QColor sheenLeft READ sheenLeft WRITE setSheenLeft NOTIFY pictureChanged)
    Q_PROPERTY(QColor sheenMiddle READ sheenMiddle WRITE setSheenMiddle NOTIFY pictureChanged)
    Q_PROPERTY(QColor sheenRight READ sheenRight WRITE setSheenRight NOTIFY pictureChanged)

public:
    explicit CapsuleSurface(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius) { change(m_radius, radius); }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { change(m_color, color); }
    QColor sheenLeft() const { return m_sheenLeft; }
    void setSheenLeft(const QColor &color) { change(m_sheenLeft, color); }
    QColor sheenMiddle() const { return m_sheenMiddle; }
    void setSheenMiddle(const QColor &color) { change(m_sheenMiddle, color); }
    QColor sheenRight() const { return m_sheenRight; }
    void setSheenRight(const QColor &color) { change(m_sheenRight, color); }

    void paint(QPainter *painter) override;

private:
    qreal m_radius = 0;
    QColor m_color = Qt::transparent;
    QColor m_sheenLeft = Qt::transparent;
    QColor m_sheenMiddle = Qt::transparent;
    QColor m_sheenRight = Qt::transparent;
};

} // namespace Velmo
