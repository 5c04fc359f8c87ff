#include "bubble/WaveformBars.h"

#include "bubble/BubbleViewModel.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace Velmo {

namespace {

// The row's picture as the window shows it, and its texture, owned here: the previous
// frame's goes once the image node shows the next.
class RowNode final : public QSGNode {
public:
    explicit RowNode(QSGImageNode *image)
        : m_image(image)
    {
        // Smoothed where the window scales or moves it off whole pixels, as a painted item is.
        m_image->setFiltering(QSGTexture::Linear);
        appendChildNode(m_image);
    }

    void show(std::unique_ptr<QSGTexture> texture, const QRectF &rect)
    {
        m_image->setTexture(texture.get());
        m_image->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        m_image->setRect(rect);
        m_texture = std::move(texture);
    }

private:
    QSGImageNode *m_image; // a child, deleted with this node
    std::unique_ptr<QSGTexture> m_texture;
};

} // namespace

WaveformBars::WaveformBars(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void WaveformBars::setViewModel(BubbleViewModel *viewModel)
{
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (m_viewModel)
        connect(m_viewModel, &BubbleViewModel::barsChanged, this, &WaveformBars::takeHeights);
    takeHeights();
    emit viewModelChanged();
}

void WaveformBars::takeHeights()
{
    QList<qreal> heights = m_viewModel ? m_viewModel->barHeights() : QList<qreal>();
    if (heights == m_heights)
        return;
    m_heights = std::move(heights);
    update();
}

void WaveformBars::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QRectF WaveformBars::barRect(int index, qreal height, const QSizeF &size)
{
    const qreal rowWidth = barCount * barWidth + (barCount - 1) * barSpacing;
    // Whole pixels, as a row of items would place them.
    const qreal left = std::round((size.width() - rowWidth) / 2) + index * (barWidth + barSpacing);
    return {left, (size.height() - height) / 2, barWidth, height};
}

QImage WaveformBars::drawnRow(qreal scale) const
{
    const QSizeF size(width(), height());
    QImage row(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
    row.setDevicePixelRatio(scale);
    row.fill(Qt::transparent);
    WaveformBarSprites &sprites = WaveformBarSprites::ofThisThread();
    std::optional<QPainter> painter; // for a bar off whole pixels only
    for (int i = 0; i < barCount; ++i) {
        const QRectF bar = barRect(i, i < m_heights.size() ? m_heights[i] : restingHeight, size);
        if (sprites.copy(row, bar, size.height(), m_color))
            continue;
        if (!painter) {
            painter.emplace(&row);
            painter->setRenderHint(QPainter::Antialiasing);
        }
        sprites.draw(*painter, bar, size.height(), m_color);
    }
    return row;
}

QSGNode *WaveformBars::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    auto *rowNode = static_cast<RowNode *>(node);
    std::unique_ptr<QSGTexture> texture;
    if (width() > 0 && height() > 0 && window())
        texture.reset(window()->createTextureFromImage(drawnRow(window()->effectiveDevicePixelRatio()),
                                                       QQuickWindow::TextureHasAlphaChannel));
    if (!texture) {
        delete rowNode;
        return nullptr;
    }
    if (!rowNode)
        rowNode = new RowNode(window()->createImageNode());
    rowNode->show(std::move(texture), boundingRect());
    return rowNode;
}

void WaveformBars::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

void WaveformBars::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

} // namespace Velmo
