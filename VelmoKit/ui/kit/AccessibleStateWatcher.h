// Tells a reader that a state of its parent item changed which Qt Quick has no property
// for (expanded, busy): the item's accessible interface connects the item's own
// notification here, with the states it changes.
#pragma once

#include <QAccessible>
#include <QObject>

namespace Velmo {

class AccessibleStateWatcher final : public QObject {
    Q_OBJECT
public:
    AccessibleStateWatcher(QObject *item, QAccessible::State changes)
        : QObject(item)
        , m_changes(changes)
    {
    }

public Q_SLOTS:
    void changed()
    {
        QAccessibleStateChangeEvent event(parent(), m_changes);
        QAccessible::updateAccessibility(&event);
    }

private:
    QAccessible::State m_changes;
};

} // namespace Velmo
