/*
 * Supplies the card, card-contact and keycap shadows, each black at a low opacity and offset only
 * downward, built on first call and then returned by reference.
 */
#include "ui/Elevation.h"

namespace Velmo::Elevation {

namespace {
ShadowToken black(double opacity, double radius, double y)
{
    return {QColor::fromRgbF(0, 0, 0, float(opacity)), radius, 0, y};
}
} // namespace

const ShadowToken &card()
{
    static const ShadowToken token = black(0.04, 14, 5);
    return token;
}
const ShadowToken &cardContact()
{
    static const ShadowToken token = black(0.02, 3, 1);
    return token;
}
const ShadowToken &keycap()
{
    static const ShadowToken token = black(0.06, 1, 1);
    return token;
}

} // namespace Velmo::Elevation
