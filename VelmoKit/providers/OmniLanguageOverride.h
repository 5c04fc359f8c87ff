// The instruction that makes the omni model write a Rire Mode turn in a chosen output
// language instead of the session's default. It rides only on the turn's response request.
#pragma once

#include <QString>

namespace Velmo {

// The override text for target language `targetLanguage` and style sentence `requirements`.
QString languageOverrideInstruction(const QString &targetLanguage, const QString &requirements);

} // namespace Velmo
