// Rules for what a window's content shows at its present size, for the texts and controls
// (a modal sheet's alone while one is open):
//  - each lies within what shows of every item that clips it and of the window, or within
//    the content of a scrolling area around it, which then scrolls by the wheel and by the
//    keyboard (a page, step or sheet from where the keyboard is; a list inside one, or an
//    area while a field has the keyboard, from a control in it, where Tab takes the user);
//  - no two lie on each other where they show (a sheet's footer covers what scrolls under
//    it, a placeholder lies on its empty field).
// The picture tests check each state they render at the sizes the window takes on small
// screens.
#pragma once

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace Velmo::Testing::ViewStateRules {

// The faults of what `window` shows now, one line each. The scrolling areas are put back
// where they were. Those in `scrollsAlready` are taken to scroll; those found to scroll are
// added.
QStringList contentFaults(QQuickWindow &window, QSet<QQuickItem *> *scrollsAlready = nullptr);
// Pairs of showing texts and controls under `root`, neither inside the other, that lie on
// each other.
QStringList overlapFaults(QQuickItem *root);

// The sizes a window of `natural` size takes on the smallest screens it is made for (860 x
// 600, the main window's least size; 960 x 540, a full-HD screen at 200 %), less `around`
// (what the window draws around a part shown alone).
QList<QSize> onSmallScreens(QSize natural, QSize around = QSize(0, 0));
// contentFaults with the window at each of `sizes`, then back at its own size; `atSize`
// runs at each (a picture). A test failure names `state`.
void checkContentFits(QQuickWindow &window, const QString &state, const QList<QSize> &sizes,
                      const std::function<void(QSize)> &atSize = {});

} // namespace Velmo::Testing::ViewStateRules
