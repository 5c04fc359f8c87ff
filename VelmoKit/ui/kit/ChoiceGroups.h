// Groups of exclusive choices: controls of the same role side by side under one parent
// (not a list's rows, which Up and Down walk). A group of radio buttons is one Tab stop,
// as a reader and a keyboard user expect from every desktop: the chosen button, or the
// first when none is; the arrows move the choice inside it.
#pragma once

#include <QList>

class QQuickItem;

namespace Velmo::ChoiceGroups {

// The members of `item`'s group that show and are enabled, `item` among them whatever its
// state; empty when `item` stands in no group of two or more.
QList<QQuickItem *> groupOf(QQuickItem *item);

// Makes the chosen radio button of `member`'s group its only Tab stop (the first one while
// none is chosen), and keeps doing so as members come and go under the same parent.
void arrangeTabStop(QQuickItem *member);

} // namespace Velmo::ChoiceGroups
