// The output languages chosen during onboarding: "auto" first, then at most four
// languages, in the order Shift cycles through them. The rules that keep the list in that
// shape, and what the step's chips and picker rows show of the catalogue. Pure functions.
#pragma once

#include "core/LocaleInfo.h"
#include "core/OutputLanguageConfiguration.h"

#include <QStringList>

namespace Velmo {

// Languages besides Auto the cycle holds at most.
inline constexpr int outputLanguageLimit = 4;
// Output chips filled up from the locale's suggestions.
inline constexpr int outputChipTarget = 3;

// "auto" once at the front, the other entries as stored and in order, at most five in all.
QStringList normalizedOutputSelection(const QStringList &selection);
// Adds the language, or removes every entry equal to it; nothing is added to a full
// cycle; a locked option is never touched. The result is normalised.
QStringList toggledOutputSelection(const QStringList &selection, const QString &id, bool locked);
// The entries that do not stand for Auto, as stored.
QStringList selectedLanguageIDs(const QStringList &selection);

// The chips: the chosen languages, filled up to three from `suggested`, as enabled options.
OutputLanguageList outputChipOptions(const QStringList &selection, const QStringList &suggested,
                                     const OutputLanguageList &languages);
// The picker rows: every enabled language (never Auto), filtered by `search` (trimmed,
// case-insensitive) over id, display name and target language.
OutputLanguageList outputPickerOptions(const QString &search, const OutputLanguageList &languages,
                                       const LocaleInfo &locale);

} // namespace Velmo
