// Keeps the control with the keyboard in view on a scrolling page, list or sheet: when the
// focus moves to an item inside `flickable`, the flickable, and any scrolling list between
// it and the item, scroll just far enough to show the item with its focus ring. Declared
// in QML beside the flickable it serves, which owns it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class FocusScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)

public:
    // Where a flickable stands (Flickable's own properties) and how tall its viewport is.
    struct Viewport {
        double contentY = 0;
        double height = 0;
        double originY = 0;
        double contentHeight = 0;
        double topMargin = 0;
        double bottomMargin = 0;
    };
    // The room kept around the item: its focus ring and a little air.
    static constexpr double margin = 12;

    // The content position that shows the span from `top` to `bottom` (in the viewport's
    // coordinates at the current position) with `margin` around it, moving as little as
    // possible, and never past the content's ends. A span taller than the viewport shows
    // its top.
    static double contentYShowing(const Viewport &viewport, double top, double bottom, double margin);
    // Scrolls every flickable from `item` outwards, up to and including `outermost`.
    static void showInView(QQuickItem *item, QQuickItem *outermost);

    explicit FocusScroller(QObject *parent = nullptr);

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);

Q_SIGNALS:
    void flickableChanged();

private:
    void watchWindow(QQuickWindow *window);
    void focusMoved();

    QPointer<QQuickItem> m_flickable;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
};

} // namespace Velmo
