/*
 * Maps each tone kind to its palette colour and derives the pale wash behind it; a custom tone
 * returns the colour it was made with.
 */
#include "ui/StatusTone.h"

#include "ui/Palette.h"

namespace Velmo {

namespace {
constexpr double toneFillOpacity = 0.08;
}

StatusTone StatusTone::custom(const QColor &color)
{
    StatusTone tone(Kind::custom);
    tone.m_custom = color;
    return tone;
}

QColor StatusTone::color() const
{
    switch (m_kind) {
    case Kind::custom:
        return m_custom;
    case Kind::neutral:
        return Palette::toneNeutral();
    case Kind::success:
        return Palette::toneSuccess();
    case Kind::warning:
        return Palette::toneWarning();
    case Kind::error:
        return Palette::toneError();
    case Kind::info:
        return Palette::toneInfo();
    case Kind::premium:
        return Palette::tonePremium();
    }
    // Reached only when m_kind holds a value outside the enumerators.
    return Palette::toneNeutral();
}

QColor StatusTone::fill() const
{
    // Neutral's colour is already a translucent ink, so it uses the subtle fill instead of 0.08 of
    // it.
    if (m_kind == Kind::neutral)
        return Palette::subtleFill();
    return Palette::withOpacity(color(), toneFillOpacity);
}

} // namespace Velmo
