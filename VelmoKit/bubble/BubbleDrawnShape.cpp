/*
 * Works out the window mask from the QML items in the root's drawnParts list and keeps it current.
 * drawnParts resolves the items and their radius properties once. DrawnShapeWatch connects to
 * every signal that can move or reshape those items or their ancestors, and only raises a flag.
 * DrawnShapeMask consumes that flag after each frame's animations, recomputes the outlines, and
 * rebuilds the region and calls setMask only when the outlines differ from the ones last applied.
 * A reparenting rebuilds the watch on the next frame rather than inside the signal.
 */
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
        // Entries that are not QQuickItems keep a null item, which later steps skip. An item
        // without radius gets an invalid property and reads as square corners.
        items.append({item, type ? type->property(type->indexOfProperty("radius")) : QMetaProperty()});
    }
    return items;
}

QList<DrawnOutline> drawnOutlines(const QList<DrawnPart> &parts, const QQuickItem &root)
{
    QList<DrawnOutline> outlines;
    for (const DrawnPart &drawn : parts) {
        const QQuickItem *part = drawn.item;
        // Visibility is checked on each recompute, so a part that appears later joins the shape
        // without the list being looked up again.
        if (!part || !part->isVisible() || part->width() <= 0 || part->height() <= 0)
            continue;
        const QRectF mapped = part->mapRectToItem(&root, QRectF(0, 0, part->width(), part->height()));
        // A scaled item's corners scale with it, on each axis.
        const qreal radius = drawn.radius.isValid() ? drawn.radius.read(part).toReal() : 0.0;
        // Example: radius 10 on an item 100 wide that maps to 150 wide gives an x radius of 15.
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
        // The rounded path is flattened to an integer polygon because a region holds whole pixels;
        // adding regions counts overlapping parts once.
        region += QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    return region;
}

DrawnShapeWatch::DrawnShapeWatch(const QList<DrawnPart> &parts)
{
    // Notify signals are only known as QMetaMethods, so the slot is looked up in the same form for
    // connect.
    const QMetaMethod noted = staticMetaObject.method(staticMetaObject.indexOfSlot("noteChange()"));
    for (const DrawnPart &part : parts) {
        if (!part.item)
            continue;
        if (part.radius.hasNotifySignal())
            connect(part.item, part.radius.notifySignal(), this, noted);
        // Walking up to the top catches an ancestor's move, which shifts the part on screen
        // without changing its own x or y.
        for (QQuickItem *item = part.item; item; item = item->parentItem()) {
            for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                                &QQuickItem::heightChanged, &QQuickItem::visibleChanged, &QQuickItem::scaleChanged,
                                &QQuickItem::rotationChanged})
                connect(item, signal, this, &DrawnShapeWatch::noteChange);
            connect(item, &QQuickItem::transformOriginChanged, this, &DrawnShapeWatch::noteChange);
            // Under a new parent the part has ancestors this watch is not connected to, so the
            // mask is asked to rebuild it.
            connect(item, &QQuickItem::parentChanged, this, &DrawnShapeWatch::parentsChanged);
            // A Scale or Rotation in the item's transform list.
            QQmlListReference transforms(item, "transform");
            for (qsizetype i = 0; i < transforms.count(); ++i) {
                if (QObject *transform = transforms.at(i))
                    watchProperties(*transform, noted);
            }
        }
    }
}

void DrawnShapeWatch::watchProperties(QObject &object, const QMetaMethod &noted)
{
    const QMetaObject *type = object.metaObject();
    for (int i = 0; i < type->propertyCount(); ++i) {
        const QMetaProperty property = type->property(i);
        if (property.hasNotifySignal())
            connect(&object, property.notifySignal(), this, noted);
    }
}

DrawnShapeMask::DrawnShapeMask(QQuickView &view)
    : m_view(view)
{
    // Without a root item the parts list stays empty and update returns at once.
    if (const QQuickItem *root = m_view.rootObject())
        m_parts = drawnParts(*root);
    watch();
    // The new watch starts with a change noted, so this call sets the mask before the window first
    // shows.
    update();
    // The connection is kept so the destructor can cut it; the lambda captures this and must not
    // run after the mask is gone.
    m_afterAnimating = QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [this] { update(); });
}

DrawnShapeMask::~DrawnShapeMask()
{
    QObject::disconnect(m_afterAnimating);
}

void DrawnShapeMask::watch()
{
    // Replacing the watch destroys the old one, and with it all its connections.
    m_watch = std::make_unique<DrawnShapeWatch>(m_parts);
    QObject::connect(m_watch.get(), &DrawnShapeWatch::parentsChanged, m_watch.get(), [this] {
        // Deleting the sender inside its own signal is not safe: rewatch at the next frame.
        m_watch->noteChange();
        // The flag defers the rebuild to update, out of the signal's own call.
        m_rewatch = true;
    });
}

void DrawnShapeMask::update()
{
    const QQuickItem *root = m_view.rootObject();
    if (!root)
        return;
    if (std::exchange(m_rewatch, false))
        watch();
    // Most frames only move the waveform: nothing an outline is made of changed, and reading
    // the parts' geometry and radii again would cost more than the rest of the frame's work.
    if (!m_watch->takeChange())
        return;
    QList<DrawnOutline> outlines = drawnOutlines(m_parts, *root);
    // Equal outlines make the same region, so the mask is left alone.
    if (outlines == m_outlines)
        return;
    const QRegion shape = regionOf(outlines);
    // An empty mask would mean no mask at all: the whole window, black where clear.
    if (shape.isEmpty())
        return;
    // The outlines are stored only when a mask is set, so an empty shape is tried again on the
    // next change.
    m_outlines = std::move(outlines);
    m_view.setMask(shape);
}

} // namespace Velmo
