// The Rire Mode model's instructions for one session: a prompt template (the server's, or
// the one built in) with the speaker's profile and the focused-context blocks filled in.
#pragma once

#include "core/UserProfile.h"

#include <QMap>
#include <QString>

#include <optional>

namespace Velmo::DiraInstructions {

// The template used while no compatible server template is cached.
const QString &builtInTemplate();

// Fills "{profile}", then "{context}", then "{app_prompt}" (always with the empty text),
// each over the whole text as it stands after the previous step, every occurrence,
// case-sensitively. A block with nothing to say is the empty text.
QString fill(const QString &promptTemplate, const std::optional<UserProfile> &profile,
             const QMap<QString, QString> &context);

} // namespace Velmo::DiraInstructions
