// Where the recording bubble goes, as plain arithmetic. The rules are written in y-up
// desktop coordinates (origin at the bottom-left of the primary screen, y growing
// upwards), where "below the pointer" and "above the bottom of the screen" read as they
// are; DesktopFlip is the one conversion from and to Qt's y-down coordinates.
#pragma once

#include "core/AppEnums.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>

namespace Velmo {

struct YUpPoint {
    double x = 0;
    double y = 0;
    bool operator==(const YUpPoint &) const = default;
};

struct YUpRect {
    double minX = 0;
    double minY = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return minX + width; }
    double maxY() const { return minY + height; }
    double midX() const { return minX + width / 2; }
    // A pointer on the left or top edge is inside, one on the right or bottom edge is not,
    // so a pointer on the line between two screens belongs to exactly one of them.
    bool containsPointer(YUpPoint p) const { return p.x >= minX && p.x < maxX() && p.y > minY && p.y <= maxY(); }
    bool operator==(const YUpRect &) const = default;
};

// One screen as Qt gives it: its whole area and the area free of panels and docks.
struct BubbleScreen {
    QRect geometry;
    QRect availableGeometry;
};

// Converts between Qt's desktop (y down from the top of the primary screen) and the y-up
// desktop whose origin is the bottom-left corner of the primary screen.
class DesktopFlip {
public:
    explicit DesktopFlip(double primaryScreenHeight) : m_height(primaryScreenHeight) {}
    YUpPoint toYUp(QPointF p) const { return {p.x(), m_height - p.y()}; }
    YUpRect toYUp(const QRect &r) const
    {
        return {double(r.x()), m_height - (double(r.y()) + r.height()), double(r.width()), double(r.height())};
    }
    // The top-left corner, in Qt's coordinates, of a window of `size` whose bottom-left
    // corner is `origin`.
    QPointF topLeft(YUpPoint origin, QSizeF size) const { return {origin.x, m_height - (origin.y + size.height())}; }

private:
    double m_height;
};

namespace BubblePlacement {

inline constexpr QSize panelSize{540, 220};
inline constexpr double capsuleHeight = 40;
inline constexpr double pointerGap = 12;  // right of the pointer, and between pointer and capsule
inline constexpr double bottomInset = 56; // above the bottom of the free area

// Keeps a window of `size` inside `visible`; where it does not fit, its left or bottom
// edge sits on the area's.
YUpPoint clampOrigin(YUpPoint origin, QSizeF size, const YUpRect &visible);
// Centred 12 right of the pointer, the capsule 12 below it, or the panel 12 above the
// pointer when there is no room below.
YUpPoint pointerOrigin(YUpPoint pointer, QSizeF size, const YUpRect &visible);
// Centred, 56 above the bottom of the free area.
YUpPoint bottomOrigin(QSizeF size, const YUpRect &visible);

// The screen under the pointer, else the primary one (the first of `screens`); none
// when there are no screens.
const BubbleScreen *screenContaining(YUpPoint pointer, const QList<BubbleScreen> &screens, const DesktopFlip &flip);

// The bubble window's geometry in Qt's coordinates for a pointer at `pointer` (Qt's
// coordinates too). `screens` lists the primary screen first.
QRect bubbleGeometry(BubblePositionMode mode, QPoint pointer, const QList<BubbleScreen> &screens);

} // namespace BubblePlacement
} // namespace Velmo
