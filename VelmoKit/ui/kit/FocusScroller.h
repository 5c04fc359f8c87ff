// Keeps the control with the keyboard in view on a scrolling page, list or sheet: when the
// focus moves to an item inside `flickable`, the flickable, and any scrolling list between
// it and the item, scroll just far enough to show the item with its focus ring; on the
// first or last control the flickable goes on to its start or end where the control stays
// in view, so what lies before or after it (a version line, a header) shows too. The
// scrolling keys (Page Up and Down, Home and End with or without Ctrl, Up and Down) that no
// control inside takes scroll the flickable (at its end, they go on to what scrolls around
// it), and so do those that no control within `keysFrom` takes: the window's content for a
// page (the keyboard on a sidebar beside it), a sheet for its list; never keys from a popup
// the flickable is not in. They never scroll while a text field has the keyboard (they are
// its caret's), and the control with the keyboard never leaves view (typing and Space go
// where the user sees): the keyboard moves on with the page to a control it shows, else
// to the control next to the flickable along the Tab order.
// `bottomInset` is the part of the flickable's foot that something
// drawn over it covers (a sheet's footer), which does not count as in view.
// Declared in QML beside the flickable it serves, which owns it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velmo {

class FocusScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(double bottomInset MEMBER m_bottomInset NOTIFY bottomInsetChanged)
    Q_PROPERTY(QQuickItem *keysFrom READ keysFrom WRITE setKeysFrom NOTIFY keysFromChanged)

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
    // How far Up and Down move: about two lines of text.
    static constexpr double lineStep = 40;

    // The content position that shows the span from `top` to `bottom` (in the viewport's
    // coordinates at the current position) with `margin` around it, moving as little as
    // possible, and never past the content's ends. A span taller than the viewport shows
    // its top.
    static double contentYShowing(const Viewport &viewport, double top, double bottom, double margin);
    // Scrolls every flickable from `item` outwards, up to and including `outermost`, whose
    // foot `outermostInset` covers.
    static void showInView(QQuickItem *item, QQuickItem *outermost, double outermostInset = 0);
    // Where a scrolling key takes the viewport: a page less a little (the last lines stay in
    // view) or a line down or up, or the content's start or end; absent for any other key.
    static std::optional<double> contentYForKey(const Viewport &viewport, int key, Qt::KeyboardModifiers modifiers);

    // `contentY` moved no further than keeps the span from `top` to `bottom` (in the
    // viewport's coordinates at its current position) in view with `margin` around it, above
    // `bottomInset`. A span taller than the viewport keeps its top in view.
    static double contentYKeepingInView(const Viewport &viewport, double contentY, double top, double bottom,
                                        double bottomInset = 0);

    explicit FocusScroller(QObject *parent = nullptr);

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QQuickItem *keysFrom() const { return m_keysFrom; }
    void setKeysFrom(QQuickItem *item);
    // Scrolls the flickable (and any list between) just far enough to show `item` whole.
    Q_INVOKABLE void show(QQuickItem *item) { showInView(item, m_flickable, m_bottomInset); }

Q_SIGNALS:
    void flickableChanged();
    void bottomInsetChanged();
    void keysFromChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    void focusMoved();
    // Scrolls for a scrolling key; false for any other key.
    bool scrollFor(QEvent *event);
    // Whether all of `item` shows in the flickable, above what covers its foot.
    bool shownWhole(QQuickItem *item) const;
    // The first (else last) control in Tab order, but a text field, that the flickable
    // shows whole.
    QQuickItem *controlShown(bool first) const;
    // The first control after (`forward`) or before `focused` along the Tab order that lies
    // outside the flickable, in the same popup, but a text field.
    QQuickItem *controlBeyond(QQuickItem *focused, bool forward) const;
    // Whether a key that no control took, reaching `keysFrom`, is this flickable's.
    bool takesKeysFrom(QQuickItem *focused) const;
    // Where `item` is first or last of the controls inside the flickable: to the start or end.
    void showBeyondEndControl(QQuickItem *item);

    QPointer<QQuickItem> m_flickable;
    double m_bottomInset = 0;
    QPointer<QQuickItem> m_keysFrom;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
};

} // namespace Velmo
