// Tells a reader that its parent item's expanded state changed: Qt Quick has no such
// property, so the item's accessible interface connects the item's own notification here.
#pragma once

#include <QAccessible>
#include <QObject>

namespace Velmo {

class ExpandedStateWatcher final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    void changed()
    {
        QAccessible::State changed;
        changed.expanded = true;
        QAccessibleStateChangeEvent event(parent(), changed);
        QAccessible::updateAccessibility(&event);
    }
};

} // namespace Velmo
