/*
 * Lays out its visible children as wrapping chips. Changes to spacing, children, width, or a
 * child's implicit size or visibility only call polish(); the layout itself happens once in
 * updatePolish(), which runs chipFlow() twice: unbounded for the implicit width, then at the
 * item's width for the implicit height and the chip positions.
 */
#include "ui/kit/ChipDiraLayout.h"

#include "ui/kit/ChipFlow.h"

#include <limits>

namespace Velmo {

ChipDiraLayout::ChipDiraLayout(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void ChipDiraLayout::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    polish();
    Q_EMIT spacingChanged();
}

void ChipDiraLayout::setRunSpacing(qreal runSpacing)
{
    if (runSpacing == m_runSpacing)
        return;
    m_runSpacing = runSpacing;
    polish();
    Q_EMIT runSpacingChanged();
}

void ChipDiraLayout::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    // No polish here: updatePolish() does not read the alignment.
    Q_EMIT alignmentChanged();
}

void ChipDiraLayout::itemChange(ItemChange change, const ItemChangeData &data)
{
    // Only additions are connected; these connections let a chip's later size or visibility change
    // reach polish().
    if (change == ItemChildAddedChange)
        watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, data);
}

void ChipDiraLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // Only a width change can move chips; the height is an output of the layout.
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void ChipDiraLayout::watch(QQuickItem *child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

// Visible children only, in order; a Repeater's own item is not a chip.
QList<QQuickItem *> ChipDiraLayout::chips() const
{
    QList<QQuickItem *> result;
    for (QQuickItem *child : childItems()) {
        // Hidden children take no space, and a Repeater, itself a child, is not placed.
        if (child->isVisible() && !child->inherits("QQuickRepeater"))
            result.append(child);
    }
    return result;
}

void ChipDiraLayout::updatePolish()
{
    const QList<QQuickItem *> items = chips();
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QQuickItem *item : items)
        sizes.append({item->implicitWidth(), item->implicitHeight()});

    constexpr double unbounded = std::numeric_limits<double>::infinity();
    // With no limit every chip stays on one row, so chips 40 and 60 wide at spacing 8 give an
    // implicit width of 108.
    setImplicitWidth(chipFlow(sizes, unbounded, m_spacing, m_runSpacing).size.width());
    // Until a width is set, the chips are laid out on one row as well.
    const double limit = widthValid() ? width() : unbounded;
    const ChipFlow flow = chipFlow(sizes, limit, m_spacing, m_runSpacing);
    setImplicitHeight(flow.size.height());
    for (const ChipPlacement &placement : flow.placements) {
        // placement.index points into items, the filtered list, not into childItems().
        QQuickItem *item = items[placement.index];
        item->setPosition({placement.x, placement.y});
        item->setSize(placement.size);
    }
}

} // namespace Velmo
