// A real mouse click on a Qt Quick item, as a user makes it: press and release at the
// item's centre in its window.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace Velmo::Testing {

inline void clickAtCentre(QQuickWindow *window, QQuickItem *item)
{
    // Layouts place their children when the window next polishes, which may not have
    // happened yet for a sheet or step that has just appeared: place them now, or the
    // click could land where the item is about to leave.
    for (QQuickItem *placed = item; placed; placed = placed->parentItem())
        placed->ensurePolished();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace Velmo::Testing
