/*
 * Turns saved "x,y,width,height" text into a window frame fitted to a screen, and fits a client
 * area with its window frame onto a screen area. The four ints are widened to 64 bits so sums like
 * x + width cannot overflow. overlapArea picks the screen, and placedWithin clamps each axis onto
 * it. Results are narrowed back to int only after clamping.
 */
#include "shell/SavedWindowFrame.h"

#include <QStringList>

#include <algorithm>

namespace Velmo {

namespace {

// A stored frame in 64-bit numbers: the edges of any four stored ints add up without
// overflowing.
struct WideFrame {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;
};

std::optional<WideFrame> parseWideFrame(QStringView text)
{
    const QList<QStringView> parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    qint64 values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // toInt rejects anything outside int range, so each stored value fits an int even though
        // held wide.
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return WideFrame{values[0], values[1], values[2], values[3]};
}

qint64 overlapArea(const WideFrame &frame, const QRect &area)
{
    const qint64 left = std::max<qint64>(frame.x, area.x());
    const qint64 top = std::max<qint64>(frame.y, area.y());
    const qint64 right = std::min<qint64>(frame.x + frame.width, qint64(area.x()) + area.width());
    const qint64 bottom = std::min<qint64>(frame.y + frame.height, qint64(area.y()) + area.height());
    // A frame that only touches or misses the area gives 0, so it never wins the choice of screen.
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// The start of a span of `length` on [areaStart, areaStart + areaLength): as close to
// `start` as fits, at the area's start when the span is longer than the area.
qint64 placedWithin(qint64 start, qint64 length, qint64 areaStart, qint64 areaLength)
{
    // Example: start 1900 and length 400 on area 0..1920 give last 1520, so the span starts at
    // 1520. Length 2500 gives last 0, so it starts at the area's start.
    const qint64 last = areaStart + std::max<qint64>(areaLength - length, 0);
    return std::clamp(start, areaStart, last);
}

} // namespace

std::optional<QRect> restoredWindowFrame(QStringView saved, QSize minimumSize, const QList<QRect> &screenAreas)
{
    std::optional<WideFrame> frame = parseWideFrame(saved);
    if (!frame || screenAreas.isEmpty())
        return std::nullopt;

    const QRect *screen = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect &area : screenAreas) {
        // Strictly greater: on a tie the earlier screen in the list keeps it, and a frame with no
        // overlap leaves screen null.
        if (const qint64 overlap = overlapArea(*frame, area); overlap > bestOverlap) {
            bestOverlap = overlap;
            screen = &area;
        }
    }
    const QRect &area = screen ? *screen : screenAreas.first();
    // Example: a saved 3000x900 frame on a 1920x1080 area with minimum 800x600 becomes 1920x900.
    // The minimum wins over the area when they conflict.
    const QSize size = QSize(int(std::min<qint64>(frame->width, area.width())),
                             int(std::min<qint64>(frame->height, area.height())))
                           .expandedTo(minimumSize);
    if (!screen) {
        // When the minimum makes the size larger than the area, the offset is negative, and
        // placedWithin then puts the window at the area's start.
        frame->x = area.x() + (qint64(area.width()) - size.width()) / 2;
        frame->y = area.y() + (qint64(area.height()) - size.height()) / 2;
    }
    return QRect(QPoint(int(placedWithin(frame->x, size.width(), area.x(), area.width())),
                        int(placedWithin(frame->y, size.height(), area.y(), area.height()))),
                 size);
}

QRect clientFittingArea(QRect client, QMargins frame, QSize minimumSize, QRect area)
{
    // At least 1x1, so a frame as large as the area still leaves a positive bound before the
    // minimum is applied.
    const QSize room = (area.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
    const QSize size = client.size().boundedTo(room).expandedTo(minimumSize);
    const QSize framed = size.grownBy(frame);
    // Placement works on the framed rectangle, whose left edge lies frame.left() before the
    // client. When that rectangle is wider than the area, it starts at the area's left edge, and
    // the frame is added back below.
    const qint64 left = placedWithin(qint64(client.x()) - frame.left(), framed.width(), area.x(), area.width());
    const qint64 top = placedWithin(qint64(client.y()) - frame.top(), framed.height(), area.y(), area.height());
    return QRect(QPoint(int(left + frame.left()), int(top + frame.top())), size);
}

} // namespace Velmo
