// The instruction that makes the omni model write a Rire Mode turn in a chosen output
// language instead of the session's default. It rides only on the turn's response request.
#pragma once

#include "core/OutputLanguageOption.h"

#include <QString>

#include <optional>

namespace Velmo {

// The override text for target language `targetLanguage` and style sentence `requirements`.
QString languageOverrideInstruction(const QString &targetLanguage, const QString &requirements);

// The override for a turn's output-language option: only for an enabled real language that
// the Rire Mode pipeline supports and that names its target language and requirements
// (an empty text counts as named). None otherwise: the session's instructions apply.
std::optional<QString> languageOverrideInstruction(const std::optional<OutputLanguageOption> &option);

} // namespace Velmo
