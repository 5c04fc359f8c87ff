/*
 * Helpers that walk a Qt Quick item tree depth first, prune what the user cannot see, and locate
 * items by popup, by modal state, or by a path of child indexes that stays stable across rebuilt
 * states.
 */
#include "support/ViewItems.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtQuick/private/qquickitem_p.h>

namespace Velmo::Testing::ViewStateRules {

void collect(QQuickItem *item, QList<QQuickItem *> &into, const std::function<bool(QQuickItem *)> &keep)
{
    // Pruning stops at a hidden or unseen item, so its children are skipped even if they are
    // visible themselves.
    if (!item->isVisible() || isUnseen(item))
        return;
    if (keep(item))
        into.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, into, keep);
}

bool isTextField(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isUnseen(const QQuickItem *item)
{
    // Climbs to the root: the item is unseen if it or any ancestor is still incomplete or culled,
    // read from Qt's private item data.
    for (; item; item = item->parentItem()) {
        const QQuickItemPrivate *d = QQuickItemPrivate::get(item);
        if (!d->componentComplete || d->culled)
            return true;
    }
    return false;
}

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

bool insideAnotherFlickable(const QQuickItem *flickable)
{
    for (const QQuickItem *item = flickable->parentItem(); item; item = item->parentItem()) {
        if (isFlickable(item))
            return true;
    }
    return false;
}

bool isPopupItem(const QQuickItem *item)
{
    // Matches by class-name prefix, not by exact name.
    return QByteArray(item->metaObject()->className()).startsWith("QQuickPopupItem");
}

QQuickItem *popupOf(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (isPopupItem(item))
            return item;
    }
    return nullptr;
}

QString pathOf(QQuickWindow &window, QQuickItem *item)
{
    QStringList path;
    // The content item itself gives an empty path; the second child of its first child gives
    // "0/1".
    for (; item && item != window.contentItem(); item = item->parentItem()) {
        const QQuickItem *parent = item->parentItem();
        path.prepend(QString::number(parent ? parent->childItems().indexOf(item) : 0));
    }
    return path.join('/');
}

QQuickItem *itemAt(QQuickWindow &window, const QString &path)
{
    QQuickItem *item = window.contentItem();
    if (path.isEmpty())
        return item;
    for (const QString &index : path.split('/')) {
        const QList<QQuickItem *> children = item->childItems();
        // A part that is not a number reads as 0; an index out of range gives nullptr rather than
        // another item.
        const int i = index.toInt();
        if (i < 0 || i >= children.size())
            return nullptr;
        item = children[i];
    }
    return item;
}

QQuickItem *topModalSheet(QQuickWindow &window)
{
    QQuickItem *top = nullptr;
    QList<QQuickItem *> popups;
    collect(window.contentItem(), popups, [](QQuickItem *item) { return isPopupItem(item); });
    for (QQuickItem *popup : popups) {
        // Because collection runs depth first, the last open modal popup found is the one
        // returned.
        QObject *owner = popup->parent();
        if (owner && owner->property("modal").toBool() && owner->property("opened").toBool())
            top = popup;
    }
    return top;
}

} // namespace Velmo::Testing::ViewStateRules
