// The Rire Mode prompt's reference blocks: the speaker's profile for "{profile}" and the
// focused-context dictionary for "{context}". Each is a header line and one line per fact,
// or the empty text when there is no fact. Free functions, no state.
#pragma once

#include "core/UserProfile.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmo::PromptContext {

// Form-field labels containing any of these (lower-cased) describe the editor's chrome,
// not what the user writes.
const QStringList &formattingDenyList();

QString profileBlock(const std::optional<UserProfile> &profile);
QString contextBlock(const QMap<QString, QString> &context);
bool isAllowedContextField(const QString &key, const QString &value, const QStringList &denyList);

} // namespace Velmo::PromptContext
