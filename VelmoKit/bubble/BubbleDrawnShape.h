// The part of the bubble's window that the bubble draws on: the capsule, the side hints and
// the message card that are on screen, each with its rounded outline, where their
// animations have them at the moment. A desktop without a compositing manager shows the
// clear pixels of a translucent window as black, so there the window is cut to this shape.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QRegion>

#include <memory>
#include <utility>

class QQuickItem;
class QQuickView;

namespace Velmo {

// One drawn part: a rectangle of the root's coordinates with rounded corners.
struct DrawnOutline {
    QRectF rect;
    qreal xRadius = 0;
    qreal yRadius = 0;
    bool operator==(const DrawnOutline &) const = default;
};

// An item that draws, with its `radius` property looked up once, not by name at each read.
struct DrawnPart {
    QPointer<QQuickItem> item;
    QMetaProperty radius;
};

// The items `root`'s `drawnParts` list names.
QList<DrawnPart> drawnParts(const QQuickItem &root);

// The outlines of those of `parts` that are visible: each item's rectangle rounded by its
// own `radius`, through every scale or transform between it and `root`.
QList<DrawnOutline> drawnOutlines(const QList<DrawnPart> &parts, const QQuickItem &root);

// The pixels the outlines cover.
QRegion regionOf(const QList<DrawnOutline> &outlines);

// Notes any change that can move or reshape one of `parts`: its own or an ancestor's
// position, size, scale, rotation, transform origin, transforms, visibility or parent, and
// its radius. Starts with a change noted.
class DrawnShapeWatch final : public QObject {
    Q_OBJECT
public:
    explicit DrawnShapeWatch(const QList<DrawnPart> &parts);
    // Whether anything changed since the last call.
    bool takeChange() { return std::exchange(m_changed, false); }

public Q_SLOTS:
    void noteChange() { m_changed = true; }

Q_SIGNALS:
    // A part or an ancestor moved to another parent: the watch no longer covers it.
    void parentsChanged();

private:
    void watchProperties(QObject &object, const QMetaMethod &noted);

    bool m_changed = true;
};

// Keeps `view`'s mask on the drawn shape of its root item, from before the window shows and
// then after every frame's animations; the shape is worked out again only after a change
// that can alter it, and the mask set only when the shape changed. Stops when destroyed.
class DrawnShapeMask {
public:
    explicit DrawnShapeMask(QQuickView &view);
    ~DrawnShapeMask();
    DrawnShapeMask(const DrawnShapeMask &) = delete;
    DrawnShapeMask &operator=(const DrawnShapeMask &) = delete;

private:
    void update();
    void watch();

    QQuickView &m_view;
    // Looked up once: the list is fixed, and the look costs more than the check per frame.
    QList<DrawnPart> m_parts;
    QList<DrawnOutline> m_outlines;
    std::unique_ptr<DrawnShapeWatch> m_watch;
    bool m_rewatch = false;
    QMetaObject::Connection m_afterAnimating;
};

} // namespace Velmo
