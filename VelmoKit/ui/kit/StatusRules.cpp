/*
 * Pure functions behind the status views' choices, each computed from its arguments alone with no
 * shared state.
 */
#include "ui/kit/StatusRules.h"

#include "ui/Palette.h"

#include <algorithm>

namespace Velmo::StatusRules {

QString noticeBannerDefaultIcon(StatusTone::Kind tone)
{
    // Every tone has a case; the return after the switch is reached only by a value outside the
    // named enumerators.
    switch (tone) {
    case StatusTone::Kind::success: return QStringLiteral("checkmark.circle.fill");
    case StatusTone::Kind::warning:
    case StatusTone::Kind::error: return QStringLiteral("exclamationmark.triangle.fill");
    case StatusTone::Kind::premium: return QStringLiteral("sparkles");
    case StatusTone::Kind::neutral:
    case StatusTone::Kind::info:
    case StatusTone::Kind::custom: return QStringLiteral("info.circle.fill");
    }
    return QStringLiteral("info.circle.fill");
}

bool noticeBannerAlerts(StatusTone::Kind tone)
{
    return tone == StatusTone::Kind::warning || tone == StatusTone::Kind::error;
}

bool showsActionButton(const QString &actionTitle, bool hasAction)
{
    return !actionTitle.isEmpty() && hasAction;
}

bool answersReturn(ButtonKind kind, bool isDefaultAction)
{
    return kind == ButtonKind::primary && isDefaultAction;
}

QColor subtleButtonFill(const QColor &tint, const std::optional<QColor> &fill)
{
    // A given fill wins, even a transparent one; otherwise the tint is used at 8 % opacity.
    return fill ? *fill : Palette::withOpacity(tint, 0.08);
}

double subtleButtonOpacity(bool pressed)
{
    return pressed ? 0.72 : 1.0;
}

double sheetContentWidth(double sheetWidth)
{
    // Padding is taken from both sides: 400 gives 352, and any width under 48 clamps to 0 rather
    // than going negative.
    return std::max(0.0, sheetWidth - 2 * sheetPadding);
}

PermissionRowState permissionRowState(bool granted, bool hasAction)
{
    // Granted wins over an available action, so a granted row never shows the request button.
    if (granted)
        return PermissionRowState::granted;
    return hasAction ? PermissionRowState::requestable : PermissionRowState::waiting;
}

} // namespace Velmo::StatusRules
