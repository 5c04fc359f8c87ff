/*
 * Gives each of the four motion tokens its values, each built once on first call and returned by
 * reference, and turns a spring's damping into the overshoot QML's ease-out-back curve takes.
 */
#include "ui/Motion.h"

#include <cmath>
#include <numbers>

namespace Velmo {

double MotionToken::overshoot() const
{
    if (kind != Kind::spring || dampingFraction >= 1)
        return 0;
    const double z = dampingFraction;
    // For page (z = 0.82) the peak is about 0.011, giving an overshoot near 0.19; bounce (z =
    // 0.74) gives about 0.54.
    const double peak = std::exp(-std::numbers::pi * z / std::sqrt(1 - z * z));
    // Qt's OutBack overshoot 1.70158 gives a 10 % peak.
    return 1.70158 * peak / 0.1;
}

namespace Motion {

const MotionToken &quick()
{
    static const MotionToken token{.kind = MotionToken::Kind::easeInOut, .duration = 0.2};
    return token;
}
const MotionToken &page()
{
    static const MotionToken token{.kind = MotionToken::Kind::spring, .response = 0.55, .dampingFraction = 0.82};
    return token;
}
const MotionToken &step()
{
    static const MotionToken token{.kind = MotionToken::Kind::easeInOut, .duration = 0.35};
    return token;
}
const MotionToken &bounce()
{
    static const MotionToken token{.kind = MotionToken::Kind::spring, .response = 0.4, .dampingFraction = 0.74};
    return token;
}

} // namespace Motion
} // namespace Velmo
