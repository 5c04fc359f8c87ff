#include "bubble/GradientOutline.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace Velmo {

GradientOutline::GradientOutline(QQuickItem *parent)
    : PaintedPicture(parent)
{
}

void GradientOutline::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0 || m_strokeWidth <= 0)
        return;
    QLinearGradient gradient(QPointF(m_start.x() * w, m_start.y() * h), QPointF(m_end.x() * w, m_end.y() * h));
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    // The pen is centred on the path: half a stroke in, so the whole line lies inside the
    // edge, as a Rectangle's border does.
    const qreal inset = m_strokeWidth / 2;
    const qreal radius = std::max<qreal>(0, std::min(m_radius, std::min(w, h) / 2) - inset);
    painter->setPen(QPen(QBrush(gradient), m_strokeWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(inset, inset, w - m_strokeWidth, h - m_strokeWidth), radius, radius);
}

} // namespace Velmo
