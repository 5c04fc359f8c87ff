// Where the chips of a wrapping row go: left to right at their own size, a new row
// whenever the next chip would run past the width limit. The first chip of a row always
// stays, even when it alone is wider than the limit.
#pragma once

#include <QList>
#include <QSizeF>

namespace Velmo {

struct ChipPlacement {
    int index = 0;
    double x = 0;
    double y = 0;
    QSizeF size;
    bool operator==(const ChipPlacement &) const = default;
};

struct ChipFlow {
    QList<ChipPlacement> placements;
    QSizeF size; // the space the chips need
};

// `widthLimit` may be infinity (one row). Chips of one row share their top edge.
ChipFlow chipFlow(const QList<QSizeF> &chipSizes, double widthLimit, double spacing, double runSpacing);

} // namespace Velmo
