/*
 * Paints the capsule twice over one rounded shape: first a solid fill, then a left-to-right
 * gradient with three stops on top, both with the same radius.
 */
#include "bubble/CapsuleSurface.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace Velmo {

CapsuleSurface::CapsuleSurface(QQuickItem *parent)
    : PaintedPicture(parent)
{
}

void CapsuleSurface::paint(QPainter *painter)
{
    const QRectF shape(0, 0, width(), height());
    if (shape.isEmpty())
        return;
    // The radius is capped at half the shorter side, so 30 on a 100 × 40 capsule becomes 20 and
    // the ends stay round.
    const qreal radius = std::min(m_radius, std::min(shape.width(), shape.height()) / 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawRoundedRect(shape, radius, radius);
    QLinearGradient sheen(shape.topLeft(), shape.topRight());
    sheen.setColorAt(0, m_sheenLeft);
    sheen.setColorAt(0.5, m_sheenMiddle);
    sheen.setColorAt(1, m_sheenRight);
    painter->setBrush(sheen);
    painter->drawRoundedRect(shape, radius, radius);
}

} // namespace Velmo
