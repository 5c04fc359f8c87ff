#include "bubble/WaveformBarSprites.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmo {

namespace {

// Heights a waveform can show: a row holds at most a few hundred sixteenths.
constexpr qsizetype maximumSprites = 1024;

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

} // namespace

void WaveformBarSprites::drawDirectly(QPainter &painter, const QRectF &bar, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal radius = std::min(bar.width(), bar.height()) / 2;
    painter.drawRoundedRect(bar, radius, radius);
}

void WaveformBarSprites::draw(QPainter &painter, const QRectF &bar, qreal rowHeight, const QColor &color)
{
    const QTransform transform = painter.deviceTransform();
    const qreal scale = transform.m11();
    // A picture lands on whole device pixels only: elsewhere, and under any transform but a
    // plain scale and shift, the bar is drawn as a path.
    const bool wholePixels = transform.type() <= QTransform::TxScale && transform.m22() == scale
        && isWhole(bar.x() * scale + transform.dx()) && isWhole(transform.dy());
    if (!wholePixels || bar.height() <= 0 || rowHeight <= 0) {
        drawDirectly(painter, bar, color);
        return;
    }
    if (color != m_color || rowHeight != m_rowHeight || scale != m_scale || bar.width() != m_width
        || m_sprites.size() >= maximumSprites) {
        m_sprites.clear();
        m_color = color;
        m_rowHeight = rowHeight;
        m_scale = scale;
        m_width = bar.width();
    }
    painter.drawImage(QPointF(bar.x(), 0), sprite(heightKey(bar.height()), bar.width(), rowHeight, scale));
}

const QImage &WaveformBarSprites::sprite(int key, qreal width, qreal rowHeight, qreal scale)
{
    auto found = m_sprites.constFind(key);
    if (found != m_sprites.constEnd())
        return *found;
    QImage image(QSize(int(std::ceil(width * scale)), int(std::ceil(rowHeight * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal height = key / 16.0;
        drawDirectly(painter, QRectF(0, (rowHeight - height) / 2, width, height), m_color);
    }
    return *m_sprites.insert(key, std::move(image));
}

} // namespace Velmo
