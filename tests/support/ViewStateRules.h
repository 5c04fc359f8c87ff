// Rules every view state keeps for a screen reader and a keyboard user, checked over the
// accessibility interfaces Qt builds for the window (in this process, as Qt's bridge reads
// them for the bus) rather than for named controls, so the next control of a kind is
// covered without being listed:
//  - names: every window, dialog and popover is named by its title, and one that asks a
//    question carries it as its description; no name holds markup or is a lone symbol;
//    two controls of a view never share a name without a description to tell them apart;
//    a description never just repeats the name, nor a text drawn on a control its name;
//  - choices: whatever is drawn chosen (a check mark, a chosen row) reads as a checkable
//    control in that state, and only such controls read as checked;
//  - alerts: an alert that shows carries its text;
//  - focus: the item the keyboard is on is showing.
// The picture tests call check() for each state they render; the press rule (every
// control pressed by keyboard leaves the keyboard on a showing control with its ring) runs
// from tests that can build a state again, since a press changes it.
#pragma once

#include <QString>
#include <QList>
#include <QMetaObject>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace Velmo::Testing::ViewStateRules {

// The faults of what `window` shows now, one line each.
QStringList namingFaults(QQuickWindow &window);
QStringList choiceFaults(QQuickWindow &window);
QStringList alertFaults(QQuickWindow &window);
QStringList focusFaults(QQuickWindow &window);

// Every rule above, in the light and the dark appearance; a test failure names `state`.
void check(QQuickWindow &window, const QString &state);

// True when the keyboard's item is a showing control with its focus ring drawn.
bool keyboardItemShowsItsRing(QQuickWindow &window, QString *why = nullptr);

// Presses each control of the state `build` shows (it builds the state afresh each time it
// is called and returns its window) with Space, as the keyboard does, and returns a fault
// for each press after which the keyboard is not on a showing control with its ring drawn.
// The state is built again only after a press that changed it. A control in `pressed`
// (its place and name; a sidebar that every state shows) is pressed once, not again in each
// state; the ones pressed here are added.
QStringList pressFaults(const std::function<QQuickWindow *()> &build, QStringList *pressed = nullptr);
// The places and names of the controls `window` shows that the keyboard reaches, as
// pressFaults keeps them in `pressed`: a test of one state passes those of another state
// to press the controls both show only once.
QStringList controlPlaces(QQuickWindow &window);

// Records what a reader is sent about the items of `window` while it lives, as "show",
// "hide", "name" and "description" lines with the item's role and name; and the alerts that
// showed or were named without their text at that moment. (In this process Qt sends nothing
// unless a reader listens on the bus, so it watches what the items announce instead.)
// Items made after it started are watched from the next clear().
class AccessibilityEvents {
public:
    explicit AccessibilityEvents(QQuickWindow &window);
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents &) = delete;
    AccessibilityEvents &operator=(const AccessibilityEvents &) = delete;

    QStringList events() const { return m_events; }
    QStringList emptyAlerts() const { return m_emptyAlerts; }
    void clear();

private:
    void watch(QQuickItem *item);
    void record(QQuickItem *item, const char *what);

    QQuickWindow &m_window;
    QStringList m_events;
    QStringList m_emptyAlerts;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace Velmo::Testing::ViewStateRules
