// The waveform's ten bars, drawn by one item: 4 wide and 6 apart, centred in the item, each
// centred vertically so it grows up and down alike, with fully rounded ends. One item
// instead of ten rectangles: every new set of heights then repaints one plain rectangle of
// the window, not the outline of each bar's old and new height, which Qt's software
// renderer would clip every layer below to, thirty times a second. The heights come
// straight from the view model, not through a binding, which would turn the list into a
// script value and back for every set. Each frame the item draws a picture of the row made
// by copying each bar's picture into it, with no painter (a painted item clears and paints
// its own picture through a painter, over a quarter of what a frame cost the main thread),
// and the software renderer's painter draws that picture: no texture is made for it.
// Once a frame has drawn the row, the next sets of heights skip Qt Quick's frames and go
// straight to the window (WaveformRowOnWindow).
#pragma once

#include "bubble/WaveformBarSprites.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velmo {

class BubbleViewModel;
class WaveformRowOnWindow;

class WaveformBars : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velmo::BubbleViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr int barCount = 10;
    static constexpr qreal barWidth = 4;
    static constexpr qreal barSpacing = 6;
    // A bar with no height given.
    static constexpr qreal restingHeight = 4;

    explicit WaveformBars(QQuickItem *parent = nullptr);
    ~WaveformBars() override;

    BubbleViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(BubbleViewModel *viewModel);
    // The heights drawn by the next paint.
    QList<qreal> heights() const { return m_heights; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Where bar `index` lies in an item of `size` when `height` tall.
    static QRectF barRect(int index, qreal height, const QSizeF &size);

    // The row as the next frame shows it, `scale` device pixels to one.
    QImage drawnRow(qreal scale) const;
    // The same drawn into `row`, reusing its pixels when it has the size.
    void drawRow(QImage &row, qreal scale) const;

signals:
    void viewModelChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void takeHeights();
    // Shows the current heights straight on the window, where that needs no Qt Quick frame.
    bool showOnWindow();

    QPointer<BubbleViewModel> m_viewModel;
    QList<qreal> m_heights;
    QColor m_color;
    // The row as the window shows it, shared with the node that draws it.
    std::shared_ptr<WaveformRowOnWindow> m_onWindow;
};

} // namespace Velmo
