/*
 * Places chips left to right, wrapping when the next would cross widthLimit, and returns each
 * position plus the bounding size.
 */
#include "ui/kit/ChipFlow.h"

#include <algorithm>

namespace Velmo {

ChipFlow chipFlow(const QList<QSizeF> &chipSizes, double widthLimit, double spacing, double runSpacing)
{
    ChipFlow flow;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double widestRow = 0;
    for (int i = 0; i < chipSizes.size(); ++i) {
        const QSizeF size = chipSizes[i];
        // x already holds the gap after the previous chip.
        if (x > 0 && x + size.width() > widthLimit) {
            // x minus the trailing spacing is the finished row's width.
            widestRow = std::max(widestRow, x - spacing);
            y += rowHeight + runSpacing;
            rowHeight = 0;
            x = 0;
        }
        flow.placements.append({i, x, y, size});
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    const double width = std::max(widestRow, x - spacing);
    // Widths 50, 50, 50 at spacing 10 and limit 120 give rows at x 0 and 60, then a wrap; width
    // 110. No chips makes x - spacing negative, hence the clamp to 0.
    flow.size = QSizeF(width > 0 ? width : 0, y + rowHeight);
    return flow;
}

} // namespace Velmo
