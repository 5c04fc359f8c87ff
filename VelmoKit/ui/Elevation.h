// Drop shadows of cards and keycaps: black at a low opacity, blur radius and offset in
// pixels. Applied unchanged; a view with two shadows draws them in the order it names.
#pragma once

#include <QColor>

namespace Velmo {

struct ShadowToken {
    QColor color;
    double radius = 0;
    double x = 0;
    double y = 0;
};

namespace Elevation {
const ShadowToken &card();
const ShadowToken &cardContact();
const ShadowToken &keycap();
} // namespace Elevation

} // namespace Velmo
