#include "support/ViewKeyRules.h"

#include "support/EventLoop.h"
#include "support/ViewItems.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <utility>

namespace Velmo::Testing::ViewStateRules {

namespace {

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

// The keys a page scrolls by, each of which a text field uses for its caret.
const Key fieldKeys[] = {
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_PageDown, Qt::NoModifier, "Page Down"},
    {Qt::Key_PageUp, Qt::NoModifier, "Page Up"},
    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
    {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
};

QAccessibleInterface *accessibleOf(QQuickItem *item)
{
    if (!QAccessible::isActive())
        QAccessible::setActive(true);
    return QAccessible::queryAccessibleInterface(item);
}

QString itemName(QQuickItem *item)
{
    QAccessibleInterface *object = accessibleOf(item);
    return "'" + (object ? object->text(QAccessible::Name) : QString()) + "' (" + item->objectName() + ")";
}

bool isRadioButton(QQuickItem *item)
{
    QAccessibleInterface *object = accessibleOf(item);
    return object && object->role() == QAccessible::RadioButton;
}

bool readsChecked(QQuickItem *item)
{
    QAccessibleInterface *object = accessibleOf(item);
    return object && object->state().checked;
}

// What the keyboard reaches: the open modal sheet's controls, else the window's.
QQuickItem *reachableScope(QQuickWindow &window)
{
    QQuickItem *sheet = topModalSheet(window);
    return sheet ? sheet : window.contentItem();
}

QList<QQuickItem *> textFields(QQuickWindow &window)
{
    QList<QQuickItem *> fields;
    collect(reachableScope(window), fields, [](QQuickItem *item) { return isTextField(item) && item->isEnabled(); });
    return fields;
}

// A list's rows (in a list view, or under an item that reads as a list) are walked by Up
// and Down and picked by Space: a list, not a group.
bool isListRow(const QQuickItem *item)
{
    for (QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        const QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(ancestor);
        if (ancestor->inherits("QQuickItemView") || (accessible && accessible->role() == QAccessible::List))
            return true;
    }
    return false;
}

// A control the keyboard can be on, by Tab or else by the arrows of its group.
bool takesKeyboard(const QQuickItem *item)
{
    return item->activeFocusOnTab() || (item->property("focusPolicy").toInt() & Qt::ClickFocus);
}

// The radio buttons side by side under `parent` that the keyboard reaches, in order.
QList<QQuickItem *> groupUnder(QQuickItem *parent)
{
    QList<QQuickItem *> members;
    for (QQuickItem *child : parent->childItems()) {
        if (child->isVisible() && child->isEnabled() && takesKeyboard(child) && isRadioButton(child) && !isListRow(child))
            members << child;
    }
    return members;
}

// The parents of each group of two or more choices the keyboard reaches.
QList<QQuickItem *> radioGroups(QQuickWindow &window)
{
    QList<QQuickItem *> radios;
    collect(reachableScope(window), radios, [](QQuickItem *item) {
        return takesKeyboard(item) && item->isEnabled() && isRadioButton(item) && !isListRow(item);
    });
    QList<QQuickItem *> parents;
    for (QQuickItem *radio : std::as_const(radios)) {
        if (!parents.contains(radio->parentItem()) && groupUnder(radio->parentItem()).size() >= 2)
            parents << radio->parentItem();
    }
    return parents;
}

using ScrollPositions = QList<std::pair<QPointer<QQuickItem>, double>>;

ScrollPositions scrollPositions(QQuickWindow &window)
{
    QList<QQuickItem *> flickables;
    collect(window.contentItem(), flickables, isFlickable);
    ScrollPositions positions;
    for (QQuickItem *flickable : std::as_const(flickables))
        positions.append({flickable, flickable->property("contentY").toDouble()});
    return positions;
}

void scrollBack(const ScrollPositions &positions)
{
    for (const auto &[flickable, contentY] : positions) {
        if (flickable)
            flickable->setProperty("contentY", contentY);
    }
    settle();
}

// The scrolling areas that moved since `before`, but `ignored`.
QStringList movedSince(const ScrollPositions &before, const QQuickItem *ignored = nullptr)
{
    QStringList moved;
    for (const auto &[flickable, contentY] : before) {
        if (!flickable || flickable == ignored || flickable->property("contentY").toDouble() == contentY)
            continue;
        moved << QString("%1 from %2 to %3")
                     .arg(flickable->objectName().isEmpty() ? QString(flickable->metaObject()->className()) : flickable->objectName())
                     .arg(contentY)
                     .arg(flickable->property("contentY").toDouble());
    }
    return moved;
}

// Whether all of `item` shows within every scrolling area around it and the window.
bool inView(QQuickWindow &window, QQuickItem *item)
{
    constexpr double slack = 1;
    const QRectF bounds(0, 0, item->width(), item->height());
    for (QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!isFlickable(ancestor))
            continue;
        const QRectF shown = item->mapRectToItem(ancestor, bounds);
        if (shown.top() < -slack || shown.bottom() > ancestor->height() + slack)
            return false;
    }
    const QRectF inWindow = item->mapRectToScene(bounds);
    return inWindow.top() >= -slack && inWindow.bottom() <= window.height() + slack;
}

// A field's own scrolling area (a text area in a scroll view) follows its caret.
const QQuickItem *ownScroller(const QQuickItem *field)
{
    const QQuickItem *content = field->parentItem();
    const QQuickItem *flickable = content ? content->parentItem() : nullptr;
    return flickable && isFlickable(flickable) ? flickable : nullptr;
}

void press(QQuickWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&window, key, modifiers);
    settle();
    QQuickTest::qWaitForPolish(&window);
}

QStringList fieldFaults(QQuickWindow &window)
{
    QStringList faults;
    for (QQuickItem *field : textFields(window)) {
        field->forceActiveFocus(Qt::TabFocusReason);
        settle();
        QQuickTest::qWaitForPolish(&window);
        if (!inView(window, field)) {
            faults << "the field " + itemName(field) + " is not in view once it has the keyboard";
            continue;
        }
        for (const Key &key : fieldKeys) {
            const ScrollPositions before = scrollPositions(window);
            press(window, key.key, key.modifiers);
            QStringList moved = movedSince(before, ownScroller(field));
            // Once more from the same place: a page that moved for something that came
            // meanwhile (a banner an answer showed) moves no second time.
            if (!moved.isEmpty()) {
                scrollBack(before);
                press(window, key.key, key.modifiers);
                moved = movedSince(before, ownScroller(field));
            }
            if (!moved.isEmpty())
                faults << QString("%1 in the field %2 scrolled %3 (the keyboard then on %4)")
                              .arg(key.name, itemName(field), moved.join(", "),
                                   window.activeFocusItem() ? itemName(window.activeFocusItem()) : QStringLiteral("nothing"));
            if (!inView(window, field))
                faults << QString("%1 in the field %2 left it out of view").arg(key.name, itemName(field));
            scrollBack(before);
        }
    }
    return faults;
}

// The group is one Tab stop, on its chosen member (the first while none is): Tab and
// Shift+Tab leave it from there and come back to it from either side, and Space on it keeps
// the choice.
QStringList tabStopFaults(QQuickWindow &window, QQuickItem *parent, const QStringList &names)
{
    const QList<QQuickItem *> members = groupUnder(parent);
    const QString group = "the group " + names.join(", ");
    qsizetype chosen = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (readsChecked(members[i]))
            chosen = i;
    }
    QQuickItem *stop = members[chosen];
    stop->forceActiveFocus(Qt::TabFocusReason);
    settle();
    QStringList faults;
    press(window, Qt::Key_Space);
    if (window.activeFocusItem() != stop || !readsChecked(stop))
        faults << "Space on the chosen " + names[chosen] + " in " + group + " changed the choice or moved the keyboard";
    const struct {
        Qt::Key out;
        Qt::Key back;
        const char *outName;
        const char *backName;
    } ways[] = {{Qt::Key_Tab, Qt::Key_Backtab, "Tab", "Shift+Tab"}, {Qt::Key_Backtab, Qt::Key_Tab, "Shift+Tab", "Tab"}};
    for (const auto &way : ways) {
        stop->forceActiveFocus(Qt::TabFocusReason);
        settle();
        press(window, way.out);
        QQuickItem *left = window.activeFocusItem();
        // The group is all the keyboard reaches here: nothing to leave it for.
        if (left == stop)
            break;
        if (members.contains(left)) {
            faults << QString("%1 from the chosen %2 stopped on %3 of the same group").arg(way.outName, names[chosen],
                                                                                          itemName(left));
            continue;
        }
        press(window, way.back);
        QQuickItem *entered = window.activeFocusItem();
        if (entered != stop)
            faults << QString("%1 back into %2 stopped on %3, not on the chosen %4")
                          .arg(way.backName, group, entered ? itemName(entered) : "nothing", names[chosen]);
    }
    return faults;
}

// From the group's chosen choice (else its first), the arrows walk to each end and one step
// beyond it; after each press the keyboard and the choice are on the expected member.
QStringList groupFaults(QQuickWindow &window, const QString &parentPath)
{
    const QPointer<QQuickItem> parent = itemAt(window, parentPath);
    if (!parent)
        return {"the group at " + parentPath + " is gone once built again"};
    QList<QQuickItem *> members = groupUnder(parent);
    QStringList names;
    for (QQuickItem *member : std::as_const(members))
        names << itemName(member);
    qsizetype at = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (readsChecked(members[i]))
            at = i;
    }
    members[at]->forceActiveFocus(Qt::TabFocusReason);
    settle();
    QQuickTest::qWaitForPolish(&window);
    const QString group = "in the group " + names.join(", ");
    const qsizetype last = members.size() - 1;
    // Down and Right go forward, Up and Left back: to the far end and once beyond it.
    const struct {
        Qt::Key key;
        qsizetype step;
        const char *name;
    } walk[] = {{Qt::Key_Down, 1, "Down"}, {Qt::Key_Up, -1, "Up"}, {Qt::Key_Right, 1, "Right"}, {Qt::Key_Left, -1, "Left"}};
    QStringList faults;
    for (const auto &[key, step, keyName] : walk) {
        const qsizetype end = step > 0 ? last : 0;
        const qsizetype presses = std::abs(end - at) + 1;
        for (qsizetype i = 0; i < presses && faults.isEmpty(); ++i) {
            const qsizetype expected = std::clamp(at + step, qsizetype(0), last);
            const ScrollPositions before = scrollPositions(window);
            press(window, key);
            const QString pressed = QString("%1 on %2 %3").arg(keyName, names[at], group);
            members = parent ? groupUnder(parent) : QList<QQuickItem *>();
            if (members.size() != names.size()) {
                faults << pressed + " changed the group's choices";
                break;
            }
            QQuickItem *focused = window.activeFocusItem();
            const qsizetype reached = members.indexOf(focused);
            if (reached != expected) {
                faults << pressed + " took the keyboard to " + (focused ? itemName(focused) : "nothing") + ", not "
                              + names[expected];
                break;
            }
            for (qsizetype m = 0; m < members.size(); ++m) {
                if (readsChecked(members[m]) != (m == expected))
                    faults << pressed + ": " + names[m] + (m == expected ? " is not chosen" : " is still chosen");
            }
            if (!inView(window, focused))
                faults << pressed + ": the choice it moved to is out of view";
            const QStringList moved = movedSince(before);
            if (expected == at && !moved.isEmpty())
                faults << pressed + " at the group's end scrolled " + moved.join(", ");
            at = expected;
        }
    }
    if (faults.isEmpty() && parent)
        faults += tabStopFaults(window, parent, names);
    return faults;
}

double firstContentY(const QQuickItem *flickable)
{
    return flickable->property("originY").toDouble() - flickable->property("topMargin").toDouble();
}

double lastContentY(const QQuickItem *flickable)
{
    const auto number = [flickable](const char *name) { return flickable->property(name).toDouble(); };
    return std::max(firstContentY(flickable),
                    number("originY") + number("contentHeight") + number("bottomMargin") - flickable->height());
}

// The pages, steps and sheets the keyboard reaches whose content is taller than they are.
QList<QQuickItem *> scrollingPages(QQuickWindow &window)
{
    QList<QQuickItem *> pages;
    collect(reachableScope(window), pages, [](QQuickItem *item) {
        return isFlickable(item) && !insideAnotherFlickable(item) && lastContentY(item) > firstContentY(item) + 1;
    });
    return pages;
}

// The page keys scroll the page from every control on it, its first and last ones too (on
// a page with one control, that control): a key that scrolls up, pressed from the page's
// last control at the page's end, takes the page on to its start, and one that scrolls down
// from its first control at the start to its end. The keyboard moves on as it must, but
// never out of view and never into a field (whose caret would take the keys); on a choice
// of a group or a list's row the arrows are theirs.
QStringList pageKeyFaults(QQuickWindow &window, const QString &pagePath)
{
    QPointer<QQuickItem> page = itemAt(window, pagePath);
    if (!page)
        return {"the page at " + pagePath + " is gone once built again"};
    QList<QQuickItem *> controls;
    collect(page, controls, [](QQuickItem *item) {
        return item->activeFocusOnTab() && item->isEnabled() && !isTextField(item) && !isUnseen(item);
    });
    if (controls.isEmpty())
        return {};
    const QString name = page->objectName().isEmpty() ? QString(page->metaObject()->className()) : page->objectName();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
        bool up;
    } keys[] = {
        {Qt::Key_PageUp, Qt::NoModifier, "Page Up", true},      {Qt::Key_Up, Qt::NoModifier, "Up", true},
        {Qt::Key_Home, Qt::NoModifier, "Home", true},           {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home", true},
        {Qt::Key_PageDown, Qt::NoModifier, "Page Down", false}, {Qt::Key_Down, Qt::NoModifier, "Down", false},
        {Qt::Key_End, Qt::NoModifier, "End", false},            {Qt::Key_End, Qt::ControlModifier, "Ctrl+End", false},
    };
    QStringList faults;
    for (const auto &key : keys) {
        if (!page)
            break;
        QQuickItem *from = key.up ? controls.last() : controls.first();
        const double start = key.up ? lastContentY(page) : firstContentY(page);
        const double goal = key.up ? firstContentY(page) : lastContentY(page);
        from->forceActiveFocus(Qt::TabFocusReason);
        settle();
        page->setProperty("contentY", start);
        settle();
        QQuickTest::qWaitForPolish(&window);
        if (!inView(window, from))
            continue; // a control the page never shows at that end: the key rules start elsewhere
        const QString pressed = QString("%1 from %2 on %3").arg(key.name, itemName(from), name);
        for (int presses = 0; presses < 60 && page && page->property("contentY").toDouble() != goal; ++presses) {
            const double before = page->property("contentY").toDouble();
            press(window, key.key, key.modifiers);
            QQuickItem *focused = window.activeFocusItem();
            if (!focused || !inView(window, focused) || isTextField(focused)) {
                faults << pressed + " left the keyboard on " + (focused ? itemName(focused) : QStringLiteral("nothing"))
                              + (focused && isTextField(focused) ? ", a field" : ", out of view");
                break;
            }
            // A group of choices or a list's rows take the arrows from here on: their rules apply.
            const bool arrow = key.key == Qt::Key_Up || key.key == Qt::Key_Down;
            if (arrow && (isRadioButton(focused) || isListRow(focused)))
                break;
            if (page && page->property("contentY").toDouble() == before) {
                faults << QString("%1 stopped the page at %2 on its way from %3 to %4 (the keyboard on %5)")
                              .arg(pressed)
                              .arg(before)
                              .arg(start)
                              .arg(goal)
                              .arg(itemName(focused));
                break;
            }
        }
    }
    return faults;
}

} // namespace

QStringList keyFaults(const std::function<QQuickWindow *()> &build)
{
    QQuickWindow *window = build();
    QStringList faults = fieldFaults(*window);
    QStringList groups;
    for (QQuickItem *parent : radioGroups(*window))
        groups << pathOf(*window, parent);
    for (const QString &group : std::as_const(groups)) {
        window = build();
        faults += groupFaults(*window, group);
    }
    QStringList pages;
    for (QQuickItem *page : scrollingPages(*window))
        pages << pathOf(*window, page);
    for (const QString &page : std::as_const(pages)) {
        window = build();
        faults += pageKeyFaults(*window, page);
    }
    return faults;
}

FocusStops::FocusStops(QQuickWindow &window)
    : m_window(window)
{
    m_connection = QObject::connect(&window, &QQuickWindow::activeFocusItemChanged, [this] {
        QQuickItem *item = m_window.activeFocusItem();
        if (!item)
            return;
        // An item a reader cannot meet (the window's root) is not told of.
        QAccessibleInterface *object = accessibleOf(item);
        if (!object)
            return;
        const QString name = object->text(QAccessible::Name).trimmed();
        const QString role = QString::number(int(object->role()), 16);
        m_stops.append({item, QString("'%1' (role 0x%2, %3)").arg(name, role, item->objectName().isEmpty()
                                                                                   ? QString(item->metaObject()->className())
                                                                                   : item->objectName()),
                        !name.isEmpty()});
    });
}

FocusStops::~FocusStops()
{
    QObject::disconnect(m_connection);
}

QStringList FocusStops::names() const
{
    QStringList said;
    for (const Stop &stop : m_stops)
        said << stop.said;
    return said;
}

QStringList FocusStops::faultsOutside(const QList<QQuickItem *> &newViews, const QString &what) const
{
    QStringList faults;
    for (const Stop &stop : m_stops) {
        const bool inside = stop.item && std::any_of(newViews.cbegin(), newViews.cend(), [&](QQuickItem *view) {
                                return view && (view == stop.item || view->isAncestorOf(stop.item));
                            });
        if (!inside)
            faults << what + ": the keyboard stopped on " + stop.said + ", outside the new view";
        else if (!stop.named)
            faults << what + ": the keyboard stopped on " + stop.said + ", which has no name";
    }
    return faults;
}

} // namespace Velmo::Testing::ViewStateRules
