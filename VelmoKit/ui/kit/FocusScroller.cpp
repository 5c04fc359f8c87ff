#include "ui/kit/FocusScroller.h"

#include <QQuickWindow>

#include <algorithm>

namespace Velmo {

namespace {

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

FocusScroller::Viewport viewportOf(const QQuickItem *flickable)
{
    auto number = [flickable](const char *name) { return flickable->property(name).toDouble(); };
    return {number("contentY"), flickable->height(), number("originY"),
            number("contentHeight"), number("topMargin"), number("bottomMargin")};
}

} // namespace

double FocusScroller::contentYShowing(const Viewport &viewport, double top, double bottom, double margin)
{
    double contentY = viewport.contentY;
    if (bottom + margin > viewport.height)
        contentY += bottom + margin - viewport.height;
    // The top wins over the bottom when both do not fit.
    if (top - margin < contentY - viewport.contentY)
        contentY = viewport.contentY + top - margin;
    const double first = viewport.originY - viewport.topMargin;
    const double last = viewport.originY + viewport.contentHeight + viewport.bottomMargin - viewport.height;
    return std::clamp(contentY, first, std::max(first, last));
}

void FocusScroller::showInView(QQuickItem *item, QQuickItem *outermost)
{
    if (!item || !outermost || !outermost->isAncestorOf(item))
        return;
    for (QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (isFlickable(ancestor)) {
            const QRectF shown = item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
            const Viewport viewport = viewportOf(ancestor);
            const double contentY = contentYShowing(viewport, shown.top(), shown.bottom(), margin);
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
    m_flickable = flickable;
    if (flickable) {
        m_windowConnection = connect(flickable, &QQuickItem::windowChanged, this, &FocusScroller::watchWindow);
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

void FocusScroller::focusMoved()
{
    if (!m_flickable || !m_flickable->window())
        return;
    showInView(m_flickable->window()->activeFocusItem(), m_flickable);
}

} // namespace Velmo
