// The small decisions of the status views, buttons and rows, kept out of QML so they can
// be checked directly: the banner's icon per tone, when an action button shows, which
// button Return activates, the subtle button's fill and pressed look, a sheet's inner
// width and a permission row's state.
#pragma once

#include "ui/StatusTone.h"

#include <QColor>
#include <QString>

#include <optional>

namespace Velmo::StatusRules {

// The symbol of a notice banner that names none.
QString noticeBannerDefaultIcon(StatusTone::Kind tone);
// A warning or an error is announced by a screen reader as the banner appears.
bool noticeBannerAlerts(StatusTone::Kind tone);

// A row's or banner's action button needs both a title and an action.
bool showsActionButton(const QString &actionTitle, bool hasAction);

enum class ButtonKind { primary, secondary, subtle };
// Only a primary button marked as the default one answers Return.
bool answersReturn(ButtonKind kind, bool isDefaultAction);

// The background of a subtle button: the given fill, else the tint at 0.08.
QColor subtleButtonFill(const QColor &tint, const std::optional<QColor> &fill);
// A subtle button is drawn at 72 % while pressed.
double subtleButtonOpacity(bool pressed);

// The width left for a sheet's header, content and footer inside its padding of 24.
inline constexpr double sheetPadding = 24;
double sheetContentWidth(double sheetWidth);

enum class PermissionRowState {
    granted,    // a check mark and the "granted" pill, never a button
    requestable, // the request button
    waiting,    // not granted and nothing to offer: neither pill nor button
};
PermissionRowState permissionRowState(bool granted, bool hasAction);

} // namespace Velmo::StatusRules
