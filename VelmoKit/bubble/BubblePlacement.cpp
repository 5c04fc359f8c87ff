/*
 * Places the bubble's window in y-up coordinates, using a flip built on the first screen's bottom
 * edge, and converts back to a top-left position at the end. The screen under the pointer, or else
 * the first screen, supplies the available area. The bubble goes either beside the pointer or
 * centred near the bottom of that area, and clampOrigin keeps it inside.
 */
#include "bubble/BubblePlacement.h"

#include <algorithm>
#include <cmath>

namespace Velmo::BubblePlacement {

YUpPoint clampOrigin(YUpPoint origin, QSizeF size, const YUpRect &visible)
{
    // When the panel is wider than the area, the outer max pins it to the left edge instead of
    // past it.
    const double x = std::min(std::max(origin.x, visible.minX), std::max(visible.minX, visible.maxX() - size.width()));
    const double y =
        std::min(std::max(origin.y, visible.minY), std::max(visible.minY, visible.maxY() - size.height()));
    return {x, y};
}

YUpPoint pointerOrigin(YUpPoint pointer, QSizeF size, const YUpRect &visible)
{
    double y = pointer.y - capsuleHeight - pointerGap;
    // Y grows upward, so the panel first goes below the pointer; if that falls under the visible
    // bottom, it goes above instead.
    if (visible.minY > y)
        y = pointer.y + pointerGap;
    const double x = pointer.x + pointerGap - size.width() / 2;
    return clampOrigin({x, y}, size, visible);
}

YUpPoint bottomOrigin(QSizeF size, const YUpRect &visible)
{
    return clampOrigin({visible.midX() - size.width() / 2, visible.minY + bottomInset}, size, visible);
}

const BubbleScreen *screenContaining(YUpPoint pointer, const QList<BubbleScreen> &screens, const DesktopFlip &flip)
{
    for (const BubbleScreen &screen : screens) {
        if (flip.toYUp(screen.geometry).containsPointer(pointer))
            return &screen;
    }
    // A pointer on no screen falls back to the first screen; with no screens the result is null
    // and the area is empty.
    return screens.isEmpty() ? nullptr : &screens.first();
}

QRect bubbleGeometry(BubblePositionMode mode, QPoint pointer, const QList<BubbleScreen> &screens)
{
    const DesktopFlip flip(screens.isEmpty() ? 0 : screens.first().geometry.height() + screens.first().geometry.y());
    const YUpPoint p = flip.toYUp(QPointF(pointer));
    const BubbleScreen *screen = screenContaining(p, screens, flip);
    const YUpRect visible = screen ? flip.toYUp(screen->availableGeometry) : YUpRect{};
    const QSizeF size(panelSize);
    const YUpPoint origin = mode == BubblePositionMode::pointer ? pointerOrigin(p, size, visible)
                                                                : bottomOrigin(size, visible);
    const QPointF topLeft = flip.topLeft(origin, size);
    // The position is rounded to whole pixels, and the size is panelSize itself.
    return QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))), panelSize);
}

} // namespace Velmo::BubblePlacement
