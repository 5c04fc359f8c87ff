// The Writing page's rules over the output-language catalogue: the languages suggested
// for the interface locale, the search over every language, the cycle preview and the
// name shown for the native language. Pure functions of their arguments.
#pragma once

#include "core/LocaleInfo.h"
#include "core/OutputLanguageConfiguration.h"

#include <QString>
#include <QStringList>

namespace Velmo {

// At most this many suggestions come from the locale.
inline constexpr int maximumLanguageSuggestions = 6;

// The enabled languages named by `suggestedIDs` (the locale's suggestions, Auto skipped), in
// that order, at most six; every enabled language when none of them is enabled.
OutputLanguageList suggestedOutputLanguages(const OutputLanguageList &languages, const QStringList &suggestedIDs);

// The enabled languages (Auto left out) whose identifier, name in `locale` or target
// language contains the trimmed, lower-cased query; all of them for an empty query.
OutputLanguageList filteredOutputLanguages(const OutputLanguageList &languages, const QString &searchText,
                                           const LocaleInfo &locale);

// The names of the draft's enabled languages joined with " → ".
QString cyclePreviewText(const QStringList &draft, const OutputLanguageList &languages, const LocaleInfo &locale);

// "Not set" for an empty value, the enabled option's name when there is one, else the
// canonical form of the text.
QString nativeLanguageDisplayName(const QString &profileLanguage, const OutputLanguageList &languages,
                                  const LocaleInfo &locale);

// Whether the stored native language names the option (an older "english" selects "en").
bool isNativeLanguage(const QString &profileLanguage, const QString &optionID);

} // namespace Velmo
