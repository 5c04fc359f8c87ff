// Which spoken languages the onboarding offers and how they are named. A spoken language
// is one of five named identifiers ("mandarin", "english", "cantonese", "japanese",
// "korean"), each standing for an output language of the catalogue, or an output-language
// identifier itself ("fr", "zh-Hant"). The identifier is what the profile stores as the
// user's native language. Pure functions of their arguments.
#pragma once

#include "core/LocaleInfo.h"
#include "core/OutputLanguageConfiguration.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmo {

struct SpokenLanguageChoice {
    QString id;
    QString title;    // the chip text and a picker row's first line
    QString subtitle; // a picker row's second line

    bool operator==(const SpokenLanguageChoice &) const = default;
};

// At most this many chips come from the locale's suggestions (English included).
inline constexpr int spokenSuggestionLimit = 3;

// The language assumed when the profile names none: Chinese gives "mandarin"; another
// language the catalogue offers gives that language; anything else gives "english".
QString defaultSpokenLanguage(const LocaleInfo &locale, const OutputLanguageList &languages);

// The spoken identifier for an output-language identifier: the five paired languages
// give their named identifier ("zh-Hans" -> "mandarin"), others come back normalised.
QString spokenLanguageID(const QString &outputLanguageID);

// The named identifiers by their own name; any other by its enabled catalogue option in
// `locale`; none when the catalogue has no such option.
std::optional<SpokenLanguageChoice> spokenLanguageChoice(const QString &spokenID, const OutputLanguageList &languages,
                                                         const LocaleInfo &locale);

// The chips: up to three suggestions from `candidates` (the locale's output-language
// identifiers, in order), English always among them, then the current choice when it is
// not shown yet.
QList<SpokenLanguageChoice> spokenLanguageSuggestions(const QStringList &candidates, const QString &selectedID,
                                                      const OutputLanguageList &languages, const LocaleInfo &locale);

// The picker rows: every enabled language of the catalogue, titled by the catalogue,
// filtered by `search` (trimmed, case-insensitive) over id, title, subtitle and chip label.
QList<SpokenLanguageChoice> spokenPickerChoices(const QString &search, const OutputLanguageList &languages,
                                                const LocaleInfo &locale);

} // namespace Velmo
