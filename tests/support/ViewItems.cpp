#include "support/ViewItems.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace Velmo::Testing::ViewStateRules {

void collect(QQuickItem *item, QList<QQuickItem *> &into, const std::function<bool(QQuickItem *)> &keep)
{
    if (!item->isVisible())
        return;
    if (keep(item))
        into.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, into, keep);
}

bool isPopupItem(const QQuickItem *item)
{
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

QQuickItem *topModalSheet(QQuickWindow &window)
{
    QQuickItem *top = nullptr;
    QList<QQuickItem *> popups;
    collect(window.contentItem(), popups, [](QQuickItem *item) { return isPopupItem(item); });
    for (QQuickItem *popup : popups) {
        QObject *owner = popup->parent();
        if (owner && owner->property("modal").toBool() && owner->property("opened").toBool())
            top = popup;
    }
    return top;
}

} // namespace Velmo::Testing::ViewStateRules
