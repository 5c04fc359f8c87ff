// The letter on a user's avatar: the first character (one grapheme, so "é" typed as e +
// accent stays whole) of the display name, else of the e-mail address, upper-cased;
// "?" when neither has one. Leading white space is skipped so " ana" shows "A".
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

QString avatarInitial(const std::optional<QString> &displayName, const std::optional<QString> &email);

} // namespace Velmo
