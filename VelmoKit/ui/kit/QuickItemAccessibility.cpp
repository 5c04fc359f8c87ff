#include "ui/kit/QuickItemAccessibility.h"

#include "ui/kit/AccessibleStateWatcher.h"

#include <QAccessible>
#include <QtQml/qqml.h>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace Velmo {

namespace {

// An item that shows or hides more (a "More" chip) declares `accessibleExpanded`.
constexpr char expandedProperty[] = "accessibleExpanded";
// A button whose work is under way declares `accessibleBusy`: it keeps the keyboard, but a
// press does nothing meanwhile, so it reads as unavailable (Orca says "grayed"; it says
// nothing of the busy state itself).
constexpr char busyProperty[] = "accessibleBusy";

// Connects the notification of the item's own `property`, if it declares it, to a watcher
// that tells a reader `changes`.
void watchDeclaredState(QQuickItem *item, const char *property, QAccessible::State changes)
{
    const QMetaObject *meta = item->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return;
    auto *watcher = new AccessibleStateWatcher(item, changes);
    QObject::connect(item, meta->property(index).notifySignal(), watcher,
                     watcher->metaObject()->method(watcher->metaObject()->indexOfSlot("changed()")));
}

class QuickItemAccessible final : public QAccessibleQuickItem {
public:
    explicit QuickItemAccessible(QQuickItem *item)
        : QAccessibleQuickItem(item)
    {
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            changed.focusable = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
        QAccessible::State expanded;
        expanded.expanded = true;
        watchDeclaredState(item, expandedProperty, expanded);
        QAccessible::State busy;
        busy.busy = true;
        busy.disabled = true;
        watchDeclaredState(item, busyProperty, busy);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        if (item()->property(busyProperty).toBool()) {
            state.busy = true;
            state.disabled = true;
        }
        if (const QVariant expanded = item()->property(expandedProperty); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
        }
        return state;
    }

    QAccessible::Role role() const override
    {
        const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item());
        if (attached && attached->role() != QAccessible::NoRole)
            return attached->role();
        return QAccessibleQuickItem::role();
    }

    // A text field that holds words is read with them: its placeholder, which Qt Quick
    // gives as the description, would be read after them as if it were what it holds.
    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Description && role() == QAccessible::EditableText
            && !item()->property("text").toString().isEmpty()
            && text == item()->property("placeholderText").toString())
            return {};
        return text;
    }

    // Qt Quick reports the text's attributes (none) as holding for no character at all: a
    // reader that reads a text run by run (Orca splits a line by its language there) then
    // finds no words in it, and reads a field as empty. No attribute holds for the whole text.
    QString attributes(int offset, int *start, int *end) const override
    {
        Q_UNUSED(offset);
        *start = 0;
        *end = characterCount();
        return {};
    }

    // A button (or a tab, or a list's row) is read by its name: the texts and keycaps drawn
    // on it are no objects of their own, which would say the same again.
    int childCount() const override { return isButton() ? 0 : QAccessibleQuickItem::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return isButton() ? nullptr : QAccessibleQuickItem::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return isButton() ? -1 : QAccessibleQuickItem::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        return isButton() ? nullptr : QAccessibleQuickItem::childAt(x, y);
    }

private:
    bool isButton() const
    {
        const QAccessible::Role role = this->role();
        return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton
               || role == QAccessible::PageTab || role == QAccessible::ListItem;
    }
};

QAccessibleInterface *quickItemFactory(const QString &className, QObject *object)
{
    // Qt asks the factories once per class of the object, most derived first, and Qt
    // Quick's own factory answers only for QQuickItem: answering for the object's own
    // class comes first.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Qt Quick leaves out the items nobody made accessible; so does this.
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new QuickItemAccessible(item);
}

} // namespace

QObject *accessibleAttachedOf(QObject *item)
{
    return item ? qmlAttachedPropertiesObject<QQuickAccessibleAttached>(item, true) : nullptr;
}

void installQuickItemAccessibility()
{
    QAccessible::installFactory(quickItemFactory);
}

} // namespace Velmo
