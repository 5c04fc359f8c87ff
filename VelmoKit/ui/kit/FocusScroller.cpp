#include "ui/kit/FocusScroller.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace Velmo {

namespace {

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

// The popup `item` shows in, if any.
const QQuickItem *popupOf(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (QByteArray(item->metaObject()->className()).startsWith("QQuickPopupItem"))
            return item;
    }
    return nullptr;
}

// A field takes every key for its caret, those it ignores too (Up in a one-line field).
bool isTextField(const QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// What scrolls in a flickable: its content item.
QQuickItem *contentOf(const QQuickItem *flickable)
{
    return qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
}

FocusScroller::Viewport viewportOf(const QQuickItem *flickable)
{
    auto number = [flickable](const char *name) { return flickable->property(name).toDouble(); };
    return {number("contentY"), flickable->height(), number("originY"),
            number("contentHeight"), number("topMargin"), number("bottomMargin")};
}

double firstContentY(const FocusScroller::Viewport &viewport)
{
    return viewport.originY - viewport.topMargin;
}

double lastContentY(const FocusScroller::Viewport &viewport)
{
    return std::max(firstContentY(viewport),
                    viewport.originY + viewport.contentHeight + viewport.bottomMargin - viewport.height);
}

// The share of a page that Page Down moves, so the lines at its edge stay in view.
constexpr double pageStep = 0.9;

} // namespace

std::optional<double> FocusScroller::contentYForKey(const Viewport &viewport, int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers relevant = modifiers & ~Qt::KeypadModifier;
    double contentY = viewport.contentY;
    const bool plain = relevant == Qt::NoModifier;
    const bool toAnEnd = plain || relevant == Qt::ControlModifier;
    if (plain && key == Qt::Key_PageDown)
        contentY += viewport.height * pageStep;
    else if (plain && key == Qt::Key_PageUp)
        contentY -= viewport.height * pageStep;
    else if (plain && key == Qt::Key_Down)
        contentY += lineStep;
    else if (plain && key == Qt::Key_Up)
        contentY -= lineStep;
    else if (toAnEnd && key == Qt::Key_End)
        contentY = lastContentY(viewport);
    else if (toAnEnd && key == Qt::Key_Home)
        contentY = firstContentY(viewport);
    else
        return std::nullopt;
    return std::clamp(contentY, firstContentY(viewport), lastContentY(viewport));
}

double FocusScroller::contentYShowing(const Viewport &viewport, double top, double bottom, double margin)
{
    double contentY = viewport.contentY;
    if (bottom + margin > viewport.height)
        contentY += bottom + margin - viewport.height;
    // The top wins over the bottom when both do not fit.
    if (top - margin < contentY - viewport.contentY)
        contentY = viewport.contentY + top - margin;
    return std::clamp(contentY, firstContentY(viewport), lastContentY(viewport));
}

void FocusScroller::showInView(QQuickItem *item, QQuickItem *outermost, double outermostInset)
{
    if (!item || !outermost || !outermost->isAncestorOf(item))
        return;
    // A part that has just appeared is placed by its layout when the window next polishes:
    // place it now, so it is shown where it will be.
    for (QQuickItem *placed = item; placed != outermost; placed = placed->parentItem())
        placed->ensurePolished();
    for (QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (isFlickable(ancestor)) {
            const QRectF shown = item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
            const Viewport viewport = viewportOf(ancestor);
            Viewport uncovered = viewport;
            if (ancestor == outermost)
                uncovered.height -= outermostInset;
            // Within the content's real ends: what covers the foot does not lengthen it.
            const double contentY = std::clamp(contentYShowing(uncovered, shown.top(), shown.bottom(), margin),
                                               firstContentY(viewport), lastContentY(viewport));
            if (contentY != viewport.contentY)
                ancestor->setProperty("contentY", contentY);
        }
        if (ancestor == outermost)
            return;
    }
}

double FocusScroller::contentYKeepingInView(const Viewport &viewport, double contentY, double top, double bottom,
                                            double bottomInset)
{
    // The span's place in the content, and the positions that show it with its margin.
    const double spanTop = viewport.contentY + top - margin;
    const double spanBottom = viewport.contentY + bottom + margin;
    const double highest = spanBottom - (viewport.height - bottomInset);
    // A span taller than the viewport keeps its top in view.
    return std::max(std::min(contentY, spanTop), std::min(highest, spanTop));
}

FocusScroller::FocusScroller(QObject *parent)
    : QObject(parent)
{
}

void FocusScroller::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    disconnect(m_windowConnection);
    if (m_flickable)
        m_flickable->removeEventFilter(this);
    m_flickable = flickable;
    if (flickable) {
        m_windowConnection = connect(flickable, &QQuickItem::windowChanged, this, &FocusScroller::watchWindow);
        // A key no control took travels up through the flickable.
        flickable->installEventFilter(this);
        watchWindow(flickable->window());
    } else {
        watchWindow(nullptr);
    }
    Q_EMIT flickableChanged();
}

void FocusScroller::watchWindow(QQuickWindow *window)
{
    disconnect(m_focusConnection);
    if (window)
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusScroller::focusMoved);
}

void FocusScroller::setKeysFrom(QQuickItem *item)
{
    if (m_keysFrom == item)
        return;
    if (m_keysFrom)
        m_keysFrom->removeEventFilter(this);
    m_keysFrom = item;
    // A key that no control within took travels up through it.
    if (item)
        item->installEventFilter(this);
    Q_EMIT keysFromChanged();
}

void FocusScroller::focusMoved()
{
    if (!m_flickable || !m_flickable->window())
        return;
    QQuickItem *focused = m_flickable->window()->activeFocusItem();
    showInView(focused, m_flickable, m_bottomInset);
    showBeyondEndControl(focused);
}

void FocusScroller::showBeyondEndControl(QQuickItem *item)
{
    if (!item || !m_flickable->isAncestorOf(item))
        return;
    const auto inside = [this](QQuickItem *other) { return other && other != m_flickable && m_flickable->isAncestorOf(other); };
    const bool last = !inside(item->nextItemInFocusChain(true));
    const bool first = !inside(item->nextItemInFocusChain(false));
    if (!first && !last)
        return;
    const Viewport viewport = viewportOf(m_flickable);
    const double target = last ? lastContentY(viewport) : firstContentY(viewport);
    // The control keeps its place in view (with its ring) at the start or end.
    const QRectF shown = item->mapRectToItem(m_flickable, QRectF(0, 0, item->width(), item->height()));
    const double shift = target - viewport.contentY;
    if (shown.top() - shift - margin >= 0 && shown.bottom() - shift + margin <= viewport.height - m_bottomInset)
        m_flickable->setProperty("contentY", target);
}

bool FocusScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_flickable || !m_flickable->window())
        return false;
    // A field's keys are its own, those it leaves unused too (Up in a one-line field): nothing
    // around it scrolls for them, not even the scroll view, which would step its bar.
    if (isTextField(m_flickable->window()->activeFocusItem())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool scrolling = contentYForKey(viewportOf(m_flickable), key->key(), key->modifiers()).has_value();
        if (scrolling && watched == m_flickable)
            event->accept();
        return scrolling && watched == m_flickable;
    }
    if (watched == m_flickable)
        return scrollFor(event);
    if (watched == m_keysFrom && takesKeysFrom(m_flickable->window()->activeFocusItem()))
        return scrollFor(event);
    return false;
}

bool FocusScroller::scrollFor(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    const Viewport viewport = viewportOf(m_flickable);
    std::optional<double> contentY = contentYForKey(viewport, key->key(), key->modifiers());
    // At its end already, the key goes on to what scrolls around it (a sheet around a list).
    if (!contentY || *contentY == viewport.contentY)
        return false;
    event->accept();
    QQuickItem *focused = m_flickable->window()->activeFocusItem();
    if (!focused || !contentOf(m_flickable)->isAncestorOf(focused)) {
        m_flickable->setProperty("contentY", *contentY);
        return true;
    }
    // The control with the keyboard never leaves view (typing and Space go where the user
    // sees): the keyboard moves on with the page to the first control it shows going down,
    // the last going up; where the page shows none (a page with one control), to the control
    // next to the page along the Tab order (the sidebar, a step's navigation bar). Only where
    // there is none either does the page stop where the control stays.
    const QRectF shown = focused->mapRectToItem(m_flickable, QRectF(0, 0, focused->width(), focused->height()));
    m_flickable->setProperty("contentY", *contentY);
    if (shownWhole(focused))
        return true;
    const bool down = *contentY > viewport.contentY;
    QQuickItem *control = controlShown(down);
    if (!control)
        control = controlBeyond(focused, down);
    if (control) {
        // With the ring as the control before had it: a mouse user's click drew none.
        const QVariant reason = focused->property("focusReason");
        control->forceActiveFocus(reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::TabFocusReason);
        return true;
    }
    m_flickable->setProperty("contentY", contentYKeepingInView(viewport, *contentY, shown.top(), shown.bottom(), m_bottomInset));
    return true;
}

QQuickItem *FocusScroller::controlBeyond(QQuickItem *focused, bool forward) const
{
    QQuickItem *item = focused;
    for (int steps = 0; steps < 1000; ++steps) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == focused)
            return nullptr;
        if (item == m_flickable || m_flickable->isAncestorOf(item) || popupOf(item) != popupOf(m_flickable))
            continue;
        if (item->isVisible() && item->isEnabled() && !isTextField(item))
            return item;
    }
    return nullptr;
}

bool FocusScroller::shownWhole(QQuickItem *item) const
{
    const QRectF shown = item->mapRectToItem(m_flickable, QRectF(0, 0, item->width(), item->height()));
    return shown.top() >= 0 && shown.bottom() <= m_flickable->height() - m_bottomInset;
}

QQuickItem *FocusScroller::controlShown(bool first) const
{
    QQuickItem *found = nullptr;
    QQuickItem *item = m_flickable;
    // Along the Tab order through the flickable's controls, once.
    for (int steps = 0; steps < 1000; ++steps) {
        item = item->nextItemInFocusChain(true);
        if (!item || item == m_flickable || !m_flickable->isAncestorOf(item))
            break;
        if (!contentOf(m_flickable)->isAncestorOf(item))
            continue;
        // Not into a field: the keys would be its caret's from then on.
        if (item->isVisible() && item->isEnabled() && !isTextField(item) && shownWhole(item)) {
            found = item;
            if (first)
                break;
        }
    }
    return found;
}

bool FocusScroller::takesKeysFrom(QQuickItem *focused) const
{
    // A popup's keys are its own, and a flickable that does not show scrolls for nobody.
    const QQuickItem *popup = popupOf(focused);
    return m_flickable->isVisible() && (!popup || popup == popupOf(m_flickable));
}

} // namespace Velmo
