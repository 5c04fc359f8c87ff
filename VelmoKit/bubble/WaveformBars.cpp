#include "bubble/WaveformBars.h"

#include "bubble/BubbleViewModel.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace Velmo {

namespace {

// Draws the row's picture with the window renderer's own painter, clipped as the renderer
// says: a frame makes no texture (an object and a copy of the picture, freed a frame later)
// for a picture that is shown once.
class RowNode final : public QSGRenderNode {
public:
    explicit RowNode(QQuickWindow *window)
        : m_window(window)
    {
    }

    // `row` fills `rect`, in the item's coordinates.
    void show(QImage row, const QRectF &rect)
    {
        m_row = std::move(row);
        m_rect = rect;
        markDirty(QSGNode::DirtyMaterial);
    }
    // The picture shown now, to be drawn over for the next frame once nothing shows it.
    QImage takeRow() { return std::exchange(m_row, QImage()); }

    void render(const RenderState *state) override
    {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        // The renderer cleared only this region: drawn anywhere else, the bars would land on
        // the last frame's.
        const QRegion *clip = state->clipRegion();
        if (!painter || m_row.isNull() || !clip || clip->isEmpty())
            return;
        // The clip is in the window's coordinates: set before the item's transform.
        painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        // Smoothed where the window scales or moves it off whole pixels, as a painted item is.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawImage(m_rect, m_row);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

private:
    QQuickWindow *m_window;
    QImage m_row;
    QRectF m_rect;
};

// Elsewhere (a back end set by QT_QUICK_BACKEND) the row is a texture, made each frame.
class RowTextureNode final : public QSGNode {
public:
    explicit RowTextureNode(QSGImageNode *image)
        : m_image(image)
    {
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

bool drawsWithAPainter(const QQuickWindow &window)
{
    return window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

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
    QImage row;
    drawRow(row, scale);
    return row;
}

void WaveformBars::drawRow(QImage &row, qreal scale) const
{
    const QSizeF size(width(), height());
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    // The last frame's picture, when it has the size: no allocation per frame.
    if (row.size() != pixels || row.format() != QImage::Format_ARGB32_Premultiplied)
        row = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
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
}

QSGNode *WaveformBars::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!drawsWithAPainter(*window())) {
        std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(
            drawnRow(window()->effectiveDevicePixelRatio()), QQuickWindow::TextureHasAlphaChannel));
        auto *textureNode = node ? static_cast<RowTextureNode *>(node) : new RowTextureNode(window()->createImageNode());
        textureNode->show(std::move(texture), boundingRect());
        return textureNode;
    }
    auto *rowNode = static_cast<RowNode *>(node);
    if (!rowNode)
        rowNode = new RowNode(window());
    QImage row = rowNode->takeRow();
    drawRow(row, window()->effectiveDevicePixelRatio());
    rowNode->show(std::move(row), boundingRect());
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
