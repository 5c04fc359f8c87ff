/*
 * Runs accessibility checks on a built Qt Quick window, as a reader meets it through QAccessible.
 * The naming, choice, alert and focus rules each walk the accessible tree from the window's
 * interface. check() runs all four in the current palette, then again in a dark desktop palette,
 * and reports only the faults new to dark. pressFaults() presses Space on each control the
 * keyboard reaches and requires a focus ring on wherever the keyboard lands; it rebuilds the
 * window only after a press changed what the tree reads. AccessibilityEvents logs show, hide, name
 * and description changes through connections that clear() rebuilds over the current item tree.
 */
#include "support/ViewStateRules.h"

#include "support/DarkPictures.h"
#include "support/EventLoop.h"
#include "support/ViewItems.h"

#include <QAccessible>
#include <QtQml/qqml.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

namespace Velmo::Testing::ViewStateRules {

namespace {

// What a reader reads as a control the user acts on.
bool isControl(QAccessible::Role role)
{
    // Only these roles count as controls: they feed the control count behind the confirmation rule
    // and the duplicate-name rule, and only their drawn choice is compared with what they read.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Used only by the naming rule: a dialog, popup menu or window role found below the window needs a
// name of its own.
bool isPopupWindow(QAccessible::Role role)
{
    return role == QAccessible::Dialog || role == QAccessible::Window || role == QAccessible::PopupMenu;
}

// Builds a label for fault messages from the role in hex, the objectName if there is one, and the
// accessible name, giving "[role 0x<hex> <objectName> '<name>']", or "[role 0x<hex> '<name>']"
// without an objectName.
QString describe(QAccessibleInterface *object)
{
    const QString name = object->text(QAccessible::Name);
    QString what = QString::number(int(object->role()), 16);
    if (auto *item = qobject_cast<QQuickItem *>(object->object()); item && !item->objectName().isEmpty())
        what += " " + item->objectName();
    return "[role 0x" + what + " '" + name + "']";
}

// Hidden from the user, or not yet (or no longer) shown in the scene at all.
bool isHidden(QAccessibleInterface *object)
{
    // An object without a QQuickItem behind it is judged only by its invisible state.
    const auto *item = qobject_cast<const QQuickItem *>(object->object());
    return object->state().invisible || (item && isUnseen(item));
}

// Depth first over what a reader can reach: showing objects and their children.
void walk(QAccessibleInterface *object, const std::function<void(QAccessibleInterface *)> &visit, int depth = 0)
{
    // The scope at depth 0 is visited even if it reads as hidden, so a hidden dialog passed in is
    // still walked; the depth cap of 80 bounds the recursion.
    if (!object || !object->isValid() || depth > 80 || (depth > 0 && isHidden(object)))
        return;
    visit(object);
    for (int i = 0; i < object->childCount(); ++i)
        walk(object->child(i), visit, depth + 1);
}

// Every walk starts here, so accessibility is active before any role or name is read.
QAccessibleInterface *rootOf(QQuickWindow &window)
{
    // A reader asks only once someone listens: Qt's controls set their roles then.
    if (!QAccessible::isActive())
        QAccessible::setActive(true);
    return QAccessible::queryAccessibleInterface(&window);
}

// Every sheet and popover the window shows: each is a view of its own for the naming rules.
QList<QAccessibleInterface *> dialogsOf(QQuickWindow &window)
{
    // The walk goes into dialogs as well, so a dialog nested in another is also returned and gets
    // its own naming scope.
    QList<QAccessibleInterface *> dialogs;
    walk(rootOf(window), [&](QAccessibleInterface *object) {
        if (object->role() == QAccessible::Dialog)
            dialogs.append(object);
    });
    return dialogs;
}

// A name such as "×" or "…" fails this test; "x2" passes because it has a letter.
bool hasLetterOrDigit(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// Unlike walk, this stops at any dialog below the scope when intoDialogs is false, so each control
// counts in one naming scope only; the scope itself is kept even when it is a dialog.
QList<QAccessibleInterface *> objectsOf(QAccessibleInterface *scope, bool intoDialogs)
{
    QList<QAccessibleInterface *> objects;
    std::function<void(QAccessibleInterface *, int)> visit = [&](QAccessibleInterface *object, int depth) {
        if (!object || !object->isValid() || depth > 80 || (depth > 0 && isHidden(object)))
            return;
        if (depth > 0 && !intoDialogs && object->role() == QAccessible::Dialog)
            return;
        objects.append(object);
        for (int i = 0; i < object->childCount(); ++i)
            visit(object->child(i), depth + 1);
    };
    visit(scope, 0);
    return objects;
}

// Checks one scope (the window, or one dialog) and returns one message per broken rule; repeated
// names are judged only inside the same scope.
QStringList namingFaultsIn(QAccessibleInterface *scope)
{
    QStringList faults;
    QHash<QString, QList<QAccessibleInterface *>> controlsByName;
    QStringList texts;
    int controls = 0;
    for (QAccessibleInterface *object : objectsOf(scope, false)) {
        const QString name = object->text(QAccessible::Name).trimmed();
        const QString description = object->text(QAccessible::Description).trimmed();
        // Literal double asterisks in a name are reported as markup left unrendered.
        if (name.contains(QLatin1String("**")))
            faults << describe(object) + " has markup in its name";
        if (!name.isEmpty() && !hasLetterOrDigit(name))
            faults << describe(object) + " is named by a lone symbol";
        // Objects backed by a window are exempt from the rule that a description must not just
        // repeat the name.
        const bool window = object->object() && object->object()->isWindowType();
        if (!window && !description.isEmpty() && description.compare(name, Qt::CaseInsensitive) == 0)
            faults << describe(object) + " is described by its own name";
        // A role Qt's bridge has no word for reads as "unknown".
        if (object->role() == QAccessible::NoRole || object->role() == QAccessible::Indicator)
            faults << describe(object) + " has a role a reader cannot tell";
        // Progress indicators and animations must say what they measure.
        if ((object->role() == QAccessible::ProgressBar || object->role() == QAccessible::Animation) && name.isEmpty())
            faults << describe(object) + " shows progress without saying of what";
        // The shell titles the windows themselves; what a view opens within them is its own.
        if (isPopupWindow(object->role()) && name.isEmpty() && !object->object()->isWindowType())
            faults << describe(object) + " is a window without a name";
        // Controls are grouped by their exact trimmed name; unnamed controls never form a group.
        if (isControl(object->role()) && !name.isEmpty())
            controlsByName[name].append(object);
        // Every control counts, named or not; a modal sheet with two or fewer counts as a
        // confirmation further down.
        if (isControl(object->role()))
            ++controls;
        // A control is read by its name: a text drawn on it that a reader meets as an object
        // of its own says it again.
        if (isControl(object->role()) && !name.isEmpty()) {
            // Only the first child that repeats the name is reported, and a child that reads as
            // invisible is not heard, so it is never reported.
            for (int i = 0; i < object->childCount(); ++i) {
                QAccessibleInterface *child = object->child(i);
                if (child && !child->state().invisible && child->text(QAccessible::Name).trimmed() == name) {
                    faults << describe(object) + " says its name again through " + describe(child);
                    break;
                }
            }
        }
        // Empty texts are collected too; they are skipped later only when they equal the sheet's
        // name or are contained in its description.
        if (object->role() == QAccessible::StaticText || object->role() == QAccessible::Heading)
            texts << name;
    }
    // In a group sharing one name, any description seen twice (an empty one included) gives one
    // fault for the group. Two "Delete" buttons with no descriptions fail; "Delete file A" and
    // "Delete file B" as descriptions pass.
    for (auto it = controlsByName.cbegin(); it != controlsByName.cend(); ++it) {
        QStringList descriptions;
        for (QAccessibleInterface *object : it.value())
            descriptions << object->text(QAccessible::Description).trimmed();
        for (int i = 0; i < descriptions.size(); ++i) {
            if (descriptions.count(descriptions[i]) > 1) {
                faults << describe(it.value()[i]) + " shares its name with another control and nothing tells them apart";
                break;
            }
        }
    }
    // A sheet that asks something has the question as its description; so has a
    // confirmation (a modal sheet of a text and at most two buttons).
    if (scope->role() == QAccessible::Dialog) {
        // The popup is taken to be the QObject parent of the dialog's backing object, and its
        // "modal" property decides whether the sheet can be a confirmation.
        const QString description = scope->text(QAccessible::Description);
        const QObject *popup = scope->object() ? scope->object()->parent() : nullptr;
        const bool confirmation = popup && popup->property("modal").toBool() && controls <= 2;
        const QString name = scope->text(QAccessible::Name);
        // A text counts as carried when it equals the sheet's name or appears inside its
        // description. At most one fault per sheet, for the first text that ends in "?" or sits in
        // a confirmation.
        for (const QString &text : texts) {
            if (text == name || description.contains(text))
                continue;
            if (text.endsWith('?') || confirmation) {
                faults << describe(scope) + " says \"" + text + "\" but does not carry it as its description";
                break;
            }
        }
    }
    return faults;
}

// Whether the item is drawn as the chosen one: a chosen look the view declares, or a check
// mark drawn on it.
std::optional<bool> drawnChosen(QQuickItem *item)
{
    // The result stays empty when nothing shows a choice: none of the three properties is a bool,
    // the item is not checkable, and no check mark is drawn. A value that is found is ORed in, so
    // selected false with current true gives true.
    std::optional<bool> chosen;
    for (const char *property : {"selected", "isSelected", "current"}) {
        const QVariant value = item->property(property);
        if (value.typeId() == QMetaType::Bool)
            chosen = chosen.value_or(false) || value.toBool();
    }
    // The declared checkable property must exist and be true before checked is believed.
    if (item->metaObject()->indexOfProperty("checkable") >= 0 && item->property("checkable").toBool())
        chosen = chosen.value_or(false) || item->property("checked").toBool();
    // The check-mark search goes through visible children only; a hidden child's whole subtree is
    // skipped.
    std::function<bool(QQuickItem *)> hasCheckMark = [&](QQuickItem *within) {
        for (QQuickItem *child : within->childItems()) {
            if (!child->isVisible())
                continue;
            const QString symbol = child->property("symbol").toString();
            if (symbol == QLatin1String("checkmark") || symbol == QLatin1String("checkmark.circle.fill"))
                return true;
            if (hasCheckMark(child))
                return true;
        }
        return false;
    };
    if (hasCheckMark(item))
        chosen = true;
    return chosen;
}

// A focus ring is recognised by declaring all three properties, whatever its type.
bool isFocusRing(QQuickItem *item)
{
    const QMetaObject *meta = item->metaObject();
    return meta->indexOfProperty("controlRadius") >= 0 && meta->indexOfProperty("shown") >= 0
           && meta->indexOfProperty("control") >= 0;
}

// Every control the keyboard reaches now, by its path of child indexes from the content item.
QStringList focusableControls(QQuickWindow &window)
{
    // Same scope as the keyboard reaches: the top modal sheet when one is open, else the whole
    // content item.
    QQuickItem *scope = topModalSheet(window);
    if (!scope)
        scope = window.contentItem();
    QList<QQuickItem *> controls;
    // Text fields are left out because Space in a field types into it.
    collect(scope, controls, [](QQuickItem *item) {
        return item->activeFocusOnTab() && item->isEnabled() && !isTextField(item);
    });
    QStringList paths;
    for (QQuickItem *control : controls)
        paths << pathOf(window, control);
    return paths;
}

QString nameOf(QQuickItem *item)
{
    // Returns an empty name in the quotes when the item has no accessible interface.
    QAccessibleInterface *object = QAccessible::queryAccessibleInterface(item);
    const QString name = object ? object->text(QAccessible::Name) : QString();
    return "'" + name + "' (" + item->objectName() + ")";
}

// A control's place in the window and its name: the same control in each state that
// shows it.
QString placeOf(const QString &path, QQuickItem *control)
{
    // The path comes from the first build and the name from the item found at that path, so the
    // same control in a rebuilt window gives the same place string.
    return path + " " + nameOf(control);
}

// What a reader and the eye see of the window, to tell whether a press changed the state.
QString fingerprint(QQuickWindow &window)
{
    // Each shown object adds its role number, name and c/s/d flags for checked, selected and
    // disabled, then "|". A change only in a description or in focus leaves the print the same.
    QString print;
    walk(rootOf(window), [&](QAccessibleInterface *object) {
        const QAccessible::State state = object->state();
        print += QString::number(int(object->role())) + object->text(QAccessible::Name)
                 + (state.checked ? "c" : "") + (state.selected ? "s" : "") + (state.disabled ? "d" : "") + "|";
    });
    return print;
}

} // namespace

AccessibilityEvents::AccessibilityEvents(QQuickWindow &window)
    : m_window(window)
{
    // The constructor connects through clear(), so events are recorded from construction on.
    clear();
}

AccessibilityEvents::~AccessibilityEvents()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

void AccessibilityEvents::clear()
{
    // Old connections are dropped before watching again, so calling clear() twice does not record
    // each event twice; items added after the last clear() are not watched.
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_events.clear();
    m_emptyAlerts.clear();
    watch(m_window.contentItem());
}

// Only items that already have an Accessible attached object are connected (false asks Qt not to
// create one), but every child is descended into.
void AccessibilityEvents::watch(QQuickItem *item)
{
    // What Qt Quick tells a reader of an item it made accessible: its showing and hiding,
    // and its name and description as they change.
    if (auto *attached = qobject_cast<QQuickAccessibleAttached *>(qmlAttachedPropertiesObject<QQuickAccessibleAttached>(item, false))) {
        // The lambdas capture the raw item; each connection is made with the item or its attached
        // object as sender, so it goes away when that object is destroyed.
        m_connections << QObject::connect(item, &QQuickItem::visibleChanged, [this, item] {
            record(item, item->isVisible() ? "show" : "hide");
        });
        m_connections << QObject::connect(attached, &QQuickAccessibleAttached::nameChanged, [this, item] { record(item, "name"); });
        m_connections << QObject::connect(attached, &QQuickAccessibleAttached::descriptionChanged,
                                          [this, item] { record(item, "description"); });
    }
    for (QQuickItem *child : item->childItems())
        watch(child);
}

void AccessibilityEvents::record(QQuickItem *item, const char *what)
{
    // The role and name are read at the moment of the change, so a name change records the new
    // name.
    QAccessibleInterface *object = QAccessible::queryAccessibleInterface(item);
    const QString name = object ? object->text(QAccessible::Name) : QString();
    const QAccessible::Role role = object ? object->role() : QAccessible::NoRole;
    m_events << QString("%1 0x%2 '%3'").arg(what).arg(int(role), 0, 16).arg(name);
    // A notification that shows, or is renamed or redescribed, while its name is blank is kept as
    // an empty-alert fault besides the event log.
    if (role == QAccessible::Notification && item->isVisible() && QByteArray(what) != "hide" && name.trimmed().isEmpty())
        m_emptyAlerts << QString("an alert (%1) %2 without its text").arg(item->objectName(), what);
}

QStringList namingFaults(QQuickWindow &window)
{
    // The window scope stops at dialogs, and each dialog, nested ones included, is checked as a
    // scope of its own.
    QStringList faults = namingFaultsIn(rootOf(window));
    for (QAccessibleInterface *dialog : dialogsOf(window))
        faults += namingFaultsIn(dialog);
    return faults;
}

QStringList choiceFaults(QQuickWindow &window)
{
    QStringList faults;
    walk(rootOf(window), [&](QAccessibleInterface *object) {
        const QAccessible::State state = object->state();
        const QAccessible::Role role = object->role();
        // Checked is accepted only on check boxes, radio buttons or objects that read as
        // checkable.
        if (state.checked && !(role == QAccessible::CheckBox || role == QAccessible::RadioButton || state.checkable))
            faults << describe(object) + " reads as checked but not as something one checks";
        auto *item = qobject_cast<QQuickItem *>(object->object());
        // Editable text and objects without a QQuickItem are skipped for the drawn-versus-read
        // comparison.
        if (!item || !isControl(role) || role == QAccessible::EditableText)
            return;
        const std::optional<bool> chosen = drawnChosen(item);
        // With no visual evidence either way, the read state is not compared.
        if (!chosen)
            return;
        const bool readsChosen = state.checked || state.selected;
        const bool readsAsChoice = role == QAccessible::CheckBox || role == QAccessible::RadioButton
                                   || role == QAccessible::PageTab || role == QAccessible::ListItem || state.checkable;
        // Drawn chosen needs both a chosen state and a choice role; reading chosen while drawn
        // unchosen is the opposite fault.
        if (*chosen && !(readsChosen && readsAsChoice))
            faults << describe(object) + " is drawn chosen but does not read as a chosen choice";
        else if (!*chosen && readsChosen)
            faults << describe(object) + " reads as chosen but is not drawn so";
    });
    return faults;
}

QStringList alertFaults(QQuickWindow &window)
{
    QStringList faults;
    // The walk skips hidden objects, so only alerts on show are checked.
    walk(rootOf(window), [&](QAccessibleInterface *object) {
        if (object->role() == QAccessible::Notification && object->text(QAccessible::Name).trimmed().isEmpty())
            faults << describe(object) + " is a showing alert without its text";
    });
    return faults;
}

QStringList focusFaults(QQuickWindow &window)
{
    QQuickItem *focused = window.activeFocusItem();
    // No keyboard item, or only the content item, is not a fault here, unlike in
    // keyboardItemShowsItsRing.
    if (!focused || focused == window.contentItem())
        return {};
    if (!focused->isVisible())
        return {"the keyboard is on a hidden item " + nameOf(focused)};
    // The sheet itself holding the keyboard counts as inside it.
    if (QQuickItem *sheet = topModalSheet(window); sheet && !sheet->isAncestorOf(focused) && sheet != focused)
        return {"the keyboard is behind the open sheet, on " + nameOf(focused)};
    return {};
}

bool keyboardItemShowsItsRing(QQuickWindow &window, QString *why)
{
    // `why` is optional; each failing check fills it when given and returns false.
    auto fail = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    QQuickItem *focused = window.activeFocusItem();
    if (!focused || focused == window.contentItem())
        return fail("the keyboard is on nothing");
    if (!focused->isVisible())
        return fail("the keyboard is on a hidden item " + nameOf(focused));
    // Text fields are accepted even when they do not take focus by Tab.
    if (!focused->activeFocusOnTab() && !isTextField(focused))
        return fail("the keyboard is on " + nameOf(focused) + ", which is no control");
    QList<QQuickItem *> rings;
    // A ring counts when its control is the focused item or one of its ancestors, or when the ring
    // lies inside the focused item.
    collect(window.contentItem(), rings, [&](QQuickItem *item) {
        if (!isFocusRing(item))
            return false;
        auto *control = qvariant_cast<QQuickItem *>(item->property("control"));
        return control == focused || (control && control->isAncestorOf(focused)) || focused->isAncestorOf(item);
    });
    if (rings.isEmpty())
        return fail("no focus ring is drawn around " + nameOf(focused));
    return true;
}

void check(QQuickWindow &window, const QString &state)
{
    // The four rule sets are joined into one list so light and dark runs are compared as a whole.
    const auto all = [&] {
        return namingFaults(window) + choiceFaults(window) + alertFaults(window) + focusFaults(window);
    };
    settle();
    const QStringList light = all();
    EXPECT_TRUE(light.isEmpty()) << state.toStdString() << ":\n  " << light.join("\n  ").toStdString();
    const QPalette palette = QGuiApplication::palette();
    // The dark palette is set application-wide and the original is restored before returning, with
    // a settle after each change so bindings catch up.
    QGuiApplication::setPalette(darkDesktopPalette(palette));
    settle();
    const QStringList dark = all();
    QGuiApplication::setPalette(palette);
    settle();
    // The same faults again say nothing new.
    QStringList onlyDark;
    // A dark fault that also appeared in light has been reported already, so only new ones fail
    // the dark expectation.
    for (const QString &fault : dark)
        if (!light.contains(fault))
            onlyDark << fault;
    EXPECT_TRUE(onlyDark.isEmpty()) << state.toStdString() << " (dark):\n  " << onlyDark.join("\n  ").toStdString();
}

QStringList controlPlaces(QQuickWindow &window)
{
    QStringList places;
    for (const QString &path : focusableControls(window)) {
        QQuickItem *control = itemAt(window, path);
        // Controls that exist but are not visible are left out of the places.
        if (control && control->isVisible())
            places << placeOf(path, control);
    }
    return places;
}

QStringList pressFaults(const std::function<QQuickWindow *()> &build, QStringList *pressed)
{
    QStringList faults;
    QQuickWindow *window = build();
    // Paths come from the first build; after a rebuild a path that no longer resolves to a
    // visible, enabled control is skipped.
    const QStringList controls = focusableControls(*window);
    bool changed = false;
    for (const QString &path : controls) {
        // The window is rebuilt only when the previous press changed the fingerprint, so one
        // unchanged state serves many presses.
        if (changed)
            window = build();
        QQuickItem *control = itemAt(*window, path);
        if (!control || !control->isVisible() || !control->isEnabled())
            continue;
        const QString place = placeOf(path, control);
        // `pressed`, when given, is shared across calls: a place already pressed in another state
        // is skipped, and a place is added before its press.
        if (pressed && pressed->contains(place))
            continue;
        if (pressed)
            pressed->append(place);
        control->forceActiveFocus(Qt::TabFocusReason);
        settle();
        const QString pressed = nameOf(control);
        const QString before = fingerprint(*window);
        // Space is the key that activates the control the keyboard is on.
        QTest::keyClick(window, Qt::Key_Space);
        settle();
        QQuickTest::qWaitForPolish(window);
        // A sheet that opens or closes animates; the keyboard moves once it has.
        waitUntil([&] { return keyboardItemShowsItsRing(*window); }, 400);
        QString why;
        if (!keyboardItemShowsItsRing(*window, &why))
            faults << "after pressing " + pressed + ": " + why;
        // Compares with the fingerprint taken before Space to decide whether the next control
        // needs a fresh window.
        changed = fingerprint(*window) != before;
    }
    return faults;
}

} // namespace Velmo::Testing::ViewStateRules
