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
    painter.drawImage(QPointF(bar.x(), 0), sprite(bar, rowHeight, scale, color));
}

bool WaveformBarSprites::copy(QImage &row, const QRectF &bar, qreal rowHeight, const QColor &color)
{
    const qreal scale = row.devicePixelRatio();
    if (!isWhole(bar.x() * scale) || bar.height() <= 0 || rowHeight <= 0
        || row.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QImage &picture = sprite(bar, rowHeight, scale, color);
    const int left = qRound(bar.x() * scale);
    const int first = std::max(left, 0);
    const int last = std::min(left + picture.width(), row.width());
    if (first >= last)
        return true;
    // Bars never overlap and the row is transparent: copying a bar's pixels is drawing it.
    const int width = last - first;
    const int rows = std::min(picture.height(), row.height());
    const uchar *from = picture.constBits() + std::size_t(first - left) * sizeof(QRgb);
    uchar *to = row.bits() + std::size_t(first) * sizeof(QRgb);
    for (int y = 0; y < rows; ++y) {
        std::copy_n(reinterpret_cast<const QRgb *>(from), width, reinterpret_cast<QRgb *>(to));
        from += picture.bytesPerLine();
        to += row.bytesPerLine();
    }
    return true;
}

const QImage &WaveformBarSprites::sprite(const QRectF &bar, qreal rowHeight, qreal scale, const QColor &color)
{
    // A row's pictures for a few colours and scales, each a few hundred heights at most.
    if (m_sprites.size() >= maximumSprites)
        m_sprites.clear();
    return sprite(Key{color.rgba(), bar.width(), rowHeight, scale, qRound(bar.height() * 16)}, color);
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
