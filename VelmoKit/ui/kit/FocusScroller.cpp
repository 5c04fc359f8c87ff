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
    if (event->type() != QEvent::KeyPress || !m_flickable)
        return false;
    if (watched == m_flickable)
        return scrollFor(event);
    if (watched == m_keysFrom && m_flickable->window() && takesKeysFrom(m_flickable->window()->activeFocusItem()))
        return scrollFor(event);
    return false;
}

bool FocusScroller::scrollFor(QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    const std::optional<double> contentY = contentYForKey(viewportOf(m_flickable), key->key(), key->modifiers());
    // At its end already, the key goes on to what scrolls around it (a sheet around a list).
    if (!contentY || *contentY == m_flickable->property("contentY").toDouble())
        return false;
    m_flickable->setProperty("contentY", *contentY);
    event->accept();
    return true;
}

bool FocusScroller::takesKeysFrom(QQuickItem *focused) const
{
    // A popup's keys are its own, and a flickable that does not show scrolls for nobody.
    const QQuickItem *popup = popupOf(focused);
    return m_flickable->isVisible() && (!popup || popup == popupOf(m_flickable));
}

} // namespace Velmo
