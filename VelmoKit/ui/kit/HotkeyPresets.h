// The texts and rules of the rows that offer a hotkey mode as the push-to-talk key: the
// localised title and one-line explanation of each mode, the "Recommended" badge that only
// the default mode carries, and when the row's keycaps breathe.
#pragma once

#include "core/AppEnums.h"

#include <QString>

namespace Velmo::HotkeyPresets {

QString title(HotkeyMode mode);
QString subtitle(HotkeyMode mode);
QString recommendedBadge();

bool showsRecommendedBadge(HotkeyMode mode);
// The keycaps of a row breathe only while it is the selected one and the caller asks for it.
bool keycapsBreathe(HotkeyMode mode, HotkeyMode selectedMode, bool isBreathingWhenSelected);

} // namespace Velmo::HotkeyPresets
