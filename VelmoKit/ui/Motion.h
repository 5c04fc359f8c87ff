// The four animation curves of the onboarding screens and pages: two ease-in-out curves
// and two springs (response = period of the undamped oscillation, damping fraction 0..1).
// QML plays a spring as an ease-out-back curve over its response time, with an overshoot
// that shrinks as the damping grows.
#pragma once

namespace Velmo {

struct MotionToken {
    enum class Kind { easeInOut, spring };
    Kind kind = Kind::easeInOut;
    double duration = 0;        // seconds, ease-in-out only
    double response = 0;        // seconds, springs only
    double dampingFraction = 0; // springs only
    double blendDuration = 0;   // springs only

    // How long QML plays the curve, in seconds.
    double playDuration() const { return kind == Kind::spring ? response : duration; }
    // The overshoot of QML's ease-out-back curve for a spring (0 for no overshoot): the
    // first peak of a damped spring, exp(-pi z / sqrt(1 - z^2)), scaled to the curve's unit.
    double overshoot() const;
};

namespace Motion {
const MotionToken &quick();
const MotionToken &page();
const MotionToken &step();
const MotionToken &bounce();
} // namespace Motion

} // namespace Velmo
