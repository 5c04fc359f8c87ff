// The semantic tone of a status element (badge, icon, banner): its foreground colour and
// the pale fill behind it. A small value, copied freely; a custom tone carries its colour.
#pragma once

#include <QColor>

namespace Velmo {

class StatusTone {
public:
    enum class Kind { custom, neutral, success, warning, error, info, premium };

    constexpr StatusTone(Kind kind = Kind::neutral) : m_kind(kind) {}
    static StatusTone custom(const QColor &color);

    Kind kind() const { return m_kind; }
    // Icons, text and solid badges.
    QColor color() const;
    // Washes behind icons and badges: the colour at 0.08, except neutral, which uses the
    // subtle fill.
    QColor fill() const;

    bool operator==(const StatusTone &) const = default;

private:
    Kind m_kind;
    QColor m_custom;
};

} // namespace Velmo
