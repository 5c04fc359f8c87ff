/*
 * Fills an AccountHeader from the optional display name and e-mail. With neither value present,
 * the title is empty and avatarInitial supplies "?".
 */
#include "onboarding/AccountHeader.h"

#include "onboarding/AvatarInitial.h"

namespace Velmo {

AccountHeader accountHeader(const std::optional<QString> &displayName, const std::optional<QString> &email)
{
    AccountHeader header;
    header.title = displayName.value_or(email.value_or(QString()));
    if (displayName && email)
        header.emailLine = *email;
    header.initial = avatarInitial(displayName, email);
    return header;
}

} // namespace Velmo
