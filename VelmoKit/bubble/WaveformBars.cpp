#include "bubble/WaveformBars.h"

#include "bubble/BubbleViewModel.h"
#include "bubble/WaveformRowOnWindow.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QThread>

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
    RowNode(QQuickWindow *window, std::shared_ptr<WaveformRowOnWindow> onWindow)
        : m_window(window)
        , m_onWindow(std::move(onWindow))
    {
    }

    // The row, newly drawn, fills `rect`, in the item's coordinates.
    void show(const QRectF &rect)
    {
        m_rect = rect;
        m_askedByRow = true;
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState *state) override
    {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        const QRegion *clip = state->clipRegion();
        const bool askedByRow = std::exchange(m_askedByRow, false);
        const QImage &row = m_onWindow->row;
        if (!painter || row.isNull() || !clip || clip->isEmpty())
            return;
        // The clip is in the window's coordinates: set before the item's transform.
        painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        // Only a renderer on the window's own thread, where rows are shown straight on it,
        // may leave it what lies under the row.
        if (QThread::currentThread() == m_window->thread())
            m_onWindow->noteRendererDrawing(*painter, m_rect, inheritedOpacity(), askedByRow);
        painter->setOpacity(inheritedOpacity());
        // Smoothed where the window scales or moves it off whole pixels, as a painted item is.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawImage(m_rect, row);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

private:
    QQuickWindow *m_window;
    std::shared_ptr<WaveformRowOnWindow> m_onWindow;
    QRectF m_rect;
    // Whether this frame draws a row the item drew for it: the renderer then repaints all
    // that lies under the row first.
    bool m_askedByRow = false;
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
    , m_onWindow(std::make_shared<WaveformRowOnWindow>())
{
    setFlag(ItemHasContents);
}

WaveformBars::~WaveformBars()
{
    m_onWindow->leaveWindow();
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
    if (!showOnWindow())
        update();
}

bool WaveformBars::showOnWindow()
{
    QQuickWindow *shownOn = window();
    if (!shownOn || !isVisible())
        return false;
    const QRectF inWindow = mapRectToScene(boundingRect());
    if (!m_onWindow->canShow(*shownOn, inWindow))
        return false;
    drawRow(m_onWindow->row, shownOn->effectiveDevicePixelRatio());
    return m_onWindow->show(*shownOn, inWindow);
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
        rowNode = new RowNode(window(), m_onWindow);
    drawRow(m_onWindow->row, window()->effectiveDevicePixelRatio());
    rowNode->show(boundingRect());
    return rowNode;
}

void WaveformBars::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        m_onWindow->leaveWindow();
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
