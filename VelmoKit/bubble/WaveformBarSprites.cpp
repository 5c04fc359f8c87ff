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
    // A row's pictures for a few colours and scales, each a few hundred heights at most.
    if (m_sprites.size() >= maximumSprites)
        m_sprites.clear();
    const Key key{color.rgba(), bar.width(), rowHeight, scale, qRound(bar.height() * 16)};
    painter.drawImage(QPointF(bar.x(), 0), sprite(key, color));
}

WaveformBarSprites &WaveformBarSprites::ofThisThread()
{
    thread_local WaveformBarSprites sprites;
    return sprites;
}

const QImage &WaveformBarSprites::sprite(const Key &key, const QColor &color)
{
    auto found = m_sprites.constFind(key);
    if (found != m_sprites.constEnd())
        return *found;
    QImage image(QSize(int(std::ceil(key.width * key.scale)), int(std::ceil(key.rowHeight * key.scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal height = key.height / 16.0;
        drawDirectly(painter, QRectF(0, (key.rowHeight - height) / 2, key.width, height), color);
    }
    return *m_sprites.insert(key, std::move(image));
}

} // namespace Velmo
