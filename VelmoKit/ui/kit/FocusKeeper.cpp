#include "ui/kit/FocusKeeper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <functional>
#include <utility>

namespace Velmo {

namespace {

constexpr char keeperProperty[] = "_velmo_focusKeeper";
// How many controls on either side are remembered as neighbours to fall back on.
constexpr int neighbours = 3;

bool isTextField(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isShowingControl(const QQuickItem *item)
{
    return item && item->isVisible() && item->isEnabled() && (item->activeFocusOnTab() || isTextField(item));
}

bool isSheet(const QQuickItem *item)
{
    return QByteArray(item->metaObject()->className()).startsWith("QQuickPopupItem");
}

QQuickItem *sheetOf(QQuickItem *item)
{
    for (QQuickItem *ancestor = item; ancestor; ancestor = ancestor->parentItem())
        if (isSheet(ancestor))
            return ancestor;
    return nullptr;
}

QStringList namesAlongChain(QQuickItem *from, bool forward)
{
    QStringList names;
    QQuickItem *item = from;
    for (int steps = 0; steps < 20 && names.size() < neighbours; ++steps) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == from)
            break;
        if (!item->objectName().isEmpty() && !names.contains(item->objectName()))
            names << item->objectName();
    }
    return names;
}

QQuickItem *findControl(QQuickItem *scope, const QString &name)
{
    if (scope->objectName() == name && isShowingControl(scope))
        return scope;
    if (!scope->isVisible())
        return nullptr;
    for (QQuickItem *child : scope->childItems())
        if (QQuickItem *found = findControl(child, name))
            return found;
    return nullptr;
}

FocusKeeper *keeperOf(QQuickWindow *window)
{
    return window ? qobject_cast<FocusKeeper *>(window->property(keeperProperty).value<QObject *>()) : nullptr;
}

} // namespace

void FocusKeeper::keep(QQuickWindow *window)
{
    if (window && !keeperOf(window))
        window->setProperty(keeperProperty, QVariant::fromValue<QObject *>(new FocusKeeper(window)));
}

bool FocusKeeper::lastFocusFromKeyboard(QQuickWindow *window)
{
    const FocusKeeper *keeper = keeperOf(window);
    return keeper && keeper->m_fromKeyboard;
}

void FocusKeeper::standAside(QQuickWindow *window)
{
    if (FocusKeeper *keeper = keeperOf(window))
        keeper->m_tracking = false;
}

FocusKeeper::FocusKeeper(QQuickWindow *window)
    : QObject(window)
    , m_window(window)
{
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusChanged);
}

void FocusKeeper::focusChanged()
{
    QQuickItem *focused = m_window->activeFocusItem();
    if (!m_tracking || placedOnPurpose(focused)) {
        if (isShowingControl(focused))
            remember(focused);
        return;
    }
    // Moved by no one (a list giving its first row the keyboard as it makes its rows again,
    // or the keyboard left with a list, a sheet or nothing): it stands only if the control
    // it was on still shows once the change is done.
    if (focused != m_control)
        scheduleRecovery();
}

bool FocusKeeper::placedOnPurpose(QQuickItem *focused) const
{
    if (!isShowingControl(focused) || focused == m_control)
        return false;
    // The user's Tab or click, or a view that put the keyboard somewhere itself.
    const QVariant reason = focused->property("focusReason");
    return !reason.isValid() || (reason.toInt() != Qt::OtherFocusReason && reason.toInt() != Qt::PopupFocusReason);
}

void FocusKeeper::remember(QQuickItem *control)
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_control = control;
    m_tracking = true;
    m_name = control->objectName();
    m_after = namesAlongChain(control, true);
    m_before = namesAlongChain(control, false);
    m_sheet = sheetOf(control);
    m_inSheet = m_sheet != nullptr;
    const QVariant visualFocus = control->property("visualFocus");
    m_fromKeyboard = visualFocus.isValid() ? visualFocus.toBool() : control->hasActiveFocus();
    // Qt keeps the keyboard on an item that hides or turns off under it.
    m_watches = {connect(control, &QQuickItem::visibleChanged, this, &FocusKeeper::scheduleRecovery),
                 connect(control, &QQuickItem::enabledChanged, this, &FocusKeeper::scheduleRecovery),
                 connect(control, &QObject::destroyed, this, &FocusKeeper::scheduleRecovery)};
}

void FocusKeeper::scheduleRecovery()
{
    // Rebuilt lists take the keyboard away item by item: look once they are done.
    if (m_recoveryPending)
        return;
    m_recoveryPending = true;
    QTimer::singleShot(0, this, [this] {
        m_recoveryPending = false;
        recover();
    });
}

void FocusKeeper::recover()
{
    QQuickItem *focused = m_window->activeFocusItem();
    const bool stillShows = m_control && m_control->isVisible() && m_control->isEnabled();
    // It was in a sheet that closed or went: the sheet gives the keyboard back itself.
    // A sheet on its way out counts as gone.
    const bool sheetGone = m_inSheet
                           && (!m_sheet || !m_sheet->isVisible() || (m_sheet->parent() && !m_sheet->parent()->property("opened").toBool()));
    if (!m_tracking || stillShows || sheetGone || placedOnPurpose(focused)) {
        if (isShowingControl(focused) && focused != m_control)
            remember(focused);
        return;
    }
    const bool removed = !m_control;
    m_tracking = false;
    QQuickItem *scope = m_inSheet ? m_sheet.data() : m_window->contentItem();
    QStringList candidates;
    if (!m_name.isEmpty())
        candidates << m_name;
    candidates << (removed ? m_after + m_before : m_before + m_after);
    for (const QString &candidate : std::as_const(candidates)) {
        if (QQuickItem *control = findControl(scope, candidate)) {
            const Qt::FocusReason reason = m_fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason;
            // Qt leaves the reason of a control that has the keyboard already, which decides
            // its ring.
            if (control->hasActiveFocus() && control->property("focusReason").isValid())
                control->setProperty("focusReason", int(reason));
            control->forceActiveFocus(reason);
            if (m_window->activeFocusItem() == control)
                remember(control);
            return;
        }
    }
    // Nothing of the kind is left: the view may have put the keyboard somewhere itself.
    if (isShowingControl(focused))
        remember(focused);
}

} // namespace Velmo
