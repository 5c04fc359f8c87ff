// A rounded outline drawn inside the edge of its rectangle, its colour running from `from`
// at `start` to `to` at `end` (points in fractions of the rectangle, as a linear gradient's
// ends; beyond them the end colours hold). One picture, painted again only when one of
// these changes: the waveform's frames, which repaint what lies under the bars, copy the
// part of it they cover instead of stroking the outline again.
#pragma once

#include "bubble/PaintedPicture.h"

#include <QColor>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class GradientOutline : public PaintedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY pictureChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY pictureChanged)
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY pictureChanged)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY pictureChanged)
    Q_PROPERTY(QPointF start READ start WRITE setStart NOTIFY pictureChanged)
    Q_PROPERTY(QPointF end READ end WRITE setEnd NOTIFY pictureChanged)

public:
    explicit GradientOutline(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius) { change(m_radius, radius); }
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width) { change(m_strokeWidth, width); }
    QColor from() const { return m_from; }
    void setFrom(const QColor &color) { change(m_from, color); }
    QColor to() const { return m_to; }
    void setTo(const QColor &color) { change(m_to, color); }
    QPointF start() const { return m_start; }
    void setStart(const QPointF &point) { change(m_start, point); }
    QPointF end() const { return m_end; }
    void setEnd(const QPointF &point) { change(m_end, point); }

    void paint(QPainter *painter) override;

private:
    qreal m_radius = 0;
    qreal m_strokeWidth = 1;
    QColor m_from = Qt::white;
    QColor m_to = Qt::white;
    QPointF m_start{0, 0};
    QPointF m_end{1, 1};
};

} // namespace Velmo
