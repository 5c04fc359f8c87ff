// Walking a view's items as the view rules see them: what shows, which popup an item is
// in, and the modal sheet on top.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace Velmo::Testing::ViewStateRules {

// The showing items under `item` (itself included) that `keep` keeps, depth first.
void collect(QQuickItem *item, QList<QQuickItem *> &into, const std::function<bool(QQuickItem *)> &keep);
// Whether `item` is a field the user types in (a line or an area).
bool isTextField(const QQuickItem *item);
// Whether the user sees nothing of `item` yet, though it stands in the scene: a list makes
// the rows beyond its edge a while after it stops moving, bit by bit between frames, and
// until done such a row stands unnamed and unplaced at the list's top; a row it made for
// rows it no longer shows (the search changed meanwhile) stays, culled, until it is made use
// of. A busy machine checks a view in the middle of either.
bool isUnseen(const QQuickItem *item);
// Whether `item` scrolls its content (a Flickable, a list, a scroll view's content).
bool isFlickable(const QQuickItem *item);
// Whether `flickable` scrolls inside another scrolling area (a list in a sheet).
bool insideAnotherFlickable(const QQuickItem *flickable);
// Whether `item` is the item a popup shows its content in.
bool isPopupItem(const QQuickItem *item);
// The popup `item` shows in, if any.
QQuickItem *popupOf(QQuickItem *item);
// The path of child indexes from the window's content item to `item`, and the item at such
// a path: the same control in a state built again.
QString pathOf(QQuickWindow &window, QQuickItem *item);
QQuickItem *itemAt(QQuickWindow &window, const QString &path);
// The modal sheet on top, if one is open: controls behind it are out of the keyboard's reach.
QQuickItem *topModalSheet(QQuickWindow &window);

} // namespace Velmo::Testing::ViewStateRules
