#include "bubble/BubbleDrawnShape.h"

#include <QPainterPath>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickView>

namespace Velmo {

QList<DrawnPart> drawnParts(const QQuickItem &root)
{
    QList<DrawnPart> items;
    QQmlListReference parts(const_cast<QQuickItem *>(&root), "drawnParts");
    for (qsizetype i = 0; i < parts.count(); ++i) {
        auto *item = qobject_cast<QQuickItem *>(parts.at(i));
        const QMetaObject *type = item ? item->metaObject() : nullptr;
        items.append({item, type ? type->property(type->indexOfProperty("radius")) : QMetaProperty()});
    }
    return items;
}

QList<DrawnOutline> drawnOutlines(const QList<DrawnPart> &parts, const QQuickItem &root)
{
    QList<DrawnOutline> outlines;
    for (const DrawnPart &drawn : parts) {
        const QQuickItem *part = drawn.item;
        if (!part || !part->isVisible() || part->width() <= 0 || part->height() <= 0)
            continue;
        const QRectF mapped = part->mapRectToItem(&root, QRectF(0, 0, part->width(), part->height()));
        // A scaled item's corners scale with it, on each axis.
        const qreal radius = drawn.radius.isValid() ? drawn.radius.read(part).toReal() : 0.0;
        outlines.append({mapped, radius * mapped.width() / part->width(), radius * mapped.height() / part->height()});
    }
    return outlines;
}

QRegion regionOf(const QList<DrawnOutline> &outlines)
{
    QRegion region;
    for (const DrawnOutline &outline : outlines) {
        QPainterPath path;
        path.addRoundedRect(outline.rect, outline.xRadius, outline.yRadius);
        region += QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    return region;
}

DrawnShapeMask::DrawnShapeMask(QQuickView &view)
    : m_view(view)
{
    if (const QQuickItem *root = m_view.rootObject())
        m_parts = drawnParts(*root);
    update();
    m_afterAnimating = QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [this] { update(); });
}

DrawnShapeMask::~DrawnShapeMask()
{
    QObject::disconnect(m_afterAnimating);
}

void DrawnShapeMask::update()
{
    const QQuickItem *root = m_view.rootObject();
    if (!root)
        return;
    // Most frames only move the waveform: the outlines stay, and so does the mask.
    QList<DrawnOutline> outlines = drawnOutlines(m_parts, *root);
    if (outlines == m_outlines)
        return;
    const QRegion shape = regionOf(outlines);
    // An empty mask would mean no mask at all: the whole window, black where clear.
    if (shape.isEmpty())
        return;
    m_outlines = std::move(outlines);
    m_view.setMask(shape);
}

} // namespace Velmo
