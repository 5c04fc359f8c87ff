#include "bubble/WaveformBars.h"

#include "bubble/BubbleViewModel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmo {

WaveformBars::WaveformBars(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // The painter comes with smoothing on.
    setAntialiasing(true);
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

void WaveformBars::paint(QPainter *painter)
{
    const QSizeF size(width(), height());
    WaveformBarSprites &sprites = WaveformBarSprites::ofThisThread();
    for (int i = 0; i < barCount; ++i) {
        const QRectF bar = barRect(i, i < m_heights.size() ? m_heights[i] : restingHeight, size);
        sprites.draw(*painter, bar, size.height(), m_color);
    }
}

} // namespace Velmo
