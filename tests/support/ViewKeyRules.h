// Rules for the keys of the control the keyboard is on, in every view state: the control
// keeps the keys its role uses, and the page around it moves only to show it.
//  - text fields: every key a field uses (Up, Down, Page Up and Down, Home and End with or
//    without Ctrl) leaves every scrolling area where it was and the field in view;
//  - groups of exclusive choices (radio buttons side by side under one parent): the arrows
//    move the keyboard and the choice to the neighbour, stop at the group's ends, and the
//    page moves only to show the new choice, never by a scrolling step; the group is one Tab
//    stop, on the chosen button, from either side, and Space there keeps the choice;
//  - scrolling pages, steps and sheets: the page keys scroll them from end to end from their
//    first and last controls (a page's only one too), and the keyboard moves on with the
//    page, never out of view.
// A list's rows (Up and Down walk them, Space picks) are a list, not such a group.
// And what a reader hears as the keyboard moves across a transition: every item the
// keyboard stops on lies in the view the transition leads to and has a name.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace Velmo::Testing::ViewStateRules {

// Tries the keys of each text field and each group of choices of the state `build` shows
// (it builds the state afresh each time it is called and returns its window) and returns
// a fault for each key the focused control lost to the page.
QStringList keyFaults(const std::function<QQuickWindow *()> &build);

// The items the keyboard stops on in `window` while it lives, as a reader is told of them.
class FocusStops {
public:
    explicit FocusStops(QQuickWindow &window);
    ~FocusStops();
    FocusStops(const FocusStops &) = delete;
    FocusStops &operator=(const FocusStops &) = delete;

    void clear() { m_stops.clear(); }
    // A fault for each stop outside `newView` (the item the transition leads to, or any of
    // `newViews`) or without a name; `what` names the transition.
    QStringList faultsOutside(const QList<QQuickItem *> &newViews, const QString &what) const;
    QStringList names() const;

private:
    struct Stop {
        QPointer<QQuickItem> item;
        QString said;
        bool named = false;
    };
    QQuickWindow &m_window;
    QList<Stop> m_stops;
    QMetaObject::Connection m_connection;
};

} // namespace Velmo::Testing::ViewStateRules
