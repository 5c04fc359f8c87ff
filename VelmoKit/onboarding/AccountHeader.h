// The lines that name the signed-in user in the account popover: the title is the display
// name when one is known (even empty), else the e-mail address; the e-mail line appears
// only when both are known.
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

struct AccountHeader {
    QString title;
    std::optional<QString> emailLine;
    QString initial;

    bool operator==(const AccountHeader &) const = default;
};

AccountHeader accountHeader(const std::optional<QString> &displayName, const std::optional<QString> &email);

} // namespace Velmo
