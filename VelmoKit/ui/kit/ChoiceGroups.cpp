#include "ui/kit/ChoiceGroups.h"

#include <QAccessible>
#include <QQuickItem>

namespace Velmo::ChoiceGroups {

namespace {

constexpr char watchedMark[] = "velmoChoiceGroupWatched";

// A list's rows (in a list view, or under an item that reads as a list) are walked by Up
// and Down and picked by Space: no group of choices.
bool inList(const QQuickItem *item)
{
    for (const QQuickItem *ancestor = item; ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->inherits("QQuickItemView"))
            return true;
        const QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(ancestor));
        if (accessible && accessible->role() == QAccessible::List)
            return true;
    }
    return false;
}

// A control the keyboard can be on at all (Tab taken away from it or not).
bool takesFocus(const QQuickItem *item)
{
    return item->property("focusPolicy").toInt() & Qt::ClickFocus;
}

bool isRadio(const QQuickItem *item)
{
    return item->property("accessibleRole").toInt() == QAccessible::RadioButton;
}

void setTabStop(QQuickItem *item, bool stop)
{
    const int policy = stop ? Qt::StrongFocus : Qt::ClickFocus;
    if (item->property("focusPolicy").toInt() != policy)
        item->setProperty("focusPolicy", policy);
}

void arrangeUnder(QQuickItem *parent)
{
    QList<QQuickItem *> radios;
    QQuickItem *stop = nullptr;
    for (QQuickItem *child : parent->childItems()) {
        if (!isRadio(child) || !child->property("focusPolicy").isValid())
            continue;
        radios << child;
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (!stop || (child->property("accessibleChecked").toBool() && !stop->property("accessibleChecked").toBool()))
            stop = child;
    }
    // A lone radio button is no group: it keeps its stop.
    for (QQuickItem *radio : radios)
        setTabStop(radio, radios.size() < 2 || radio == stop);
}

} // namespace

QList<QQuickItem *> groupOf(QQuickItem *item)
{
    QQuickItem *parent = item ? item->parentItem() : nullptr;
    if (!parent || inList(parent))
        return {};
    const QVariant role = item->property("accessibleRole");
    QList<QQuickItem *> group;
    for (QQuickItem *sibling : parent->childItems()) {
        if (sibling == item
            || (sibling->isVisible() && sibling->isEnabled() && takesFocus(sibling)
                && sibling->property("accessibleRole") == role))
            group << sibling;
    }
    return group.size() < 2 ? QList<QQuickItem *>{} : group;
}

void arrangeTabStop(QQuickItem *member)
{
    QQuickItem *parent = member ? member->parentItem() : nullptr;
    if (!parent || !isRadio(member) || inList(parent))
        return;
    // A member that goes (a row of the model removed) may have been the stop.
    if (!parent->property(watchedMark).toBool()) {
        parent->setProperty(watchedMark, true);
        QObject::connect(parent, &QQuickItem::childrenChanged, parent, [parent] { arrangeUnder(parent); });
    }
    arrangeUnder(parent);
}

} // namespace Velmo::ChoiceGroups
