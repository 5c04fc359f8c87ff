/*
 * Translates between the onboarding's spoken-language identifiers and the output-language
 * catalogue, and builds the lists the user chooses from. Five named spoken identifiers are paired
 * with catalogue identifiers in a fixed table. Every other spoken identifier is the normalised
 * catalogue identifier itself. spokenLanguageID maps catalogue ids into this space, and
 * spokenLanguageChoice turns an id back into a titled choice. defaultSpokenLanguage, the chip
 * builder and the picker all go through those two functions.
 */
#include "onboarding/SpokenLanguageRules.h"

#include "core/OutputLanguage.h"

#include <QCoreApplication>

#include <algorithm>

namespace Velmo {

namespace {

// One row of the pairing table: a named spoken identifier, the catalogue identifier it stands for,
// and its English subtitle.
struct NamedSpokenLanguage {
    const char *id;
    const char *outputLanguageID;
    const char *englishName;
};

// Titles are looked up in spokenTitle(); the English names are fixed.
constexpr NamedSpokenLanguage namedSpokenLanguages[] = {
    {"mandarin", "zh-Hans", "Mandarin"}, {"english", "en", "English"},  {"cantonese", "yue-Hant", "Cantonese"},
    {"japanese", "ja", "Japanese"},      {"korean", "ko", "Korean"},
};

// Linear search over the five rows; nullptr means the id is not a named one and must be looked up
// in the catalogue.
const NamedSpokenLanguage *namedSpokenLanguage(const QString &spokenID)
{
    for (const NamedSpokenLanguage &named : namedSpokenLanguages)
        if (spokenID == QLatin1String(named.id))
            return &named;
    return nullptr;
}

// Each language's own name in its own script.
QString spokenTitle(const QString &spokenID)
{
    // Any id that matches none of the first four gets the Korean title, so callers pass only ids
    // that namedSpokenLanguage accepted.
    if (spokenID == QLatin1String("mandarin"))
        //% "普通话"
        return qtTrId("onboarding.language.spoken.mandarin");
    if (spokenID == QLatin1String("english"))
        //% "English"
        return qtTrId("onboarding.language.spoken.english");
    if (spokenID == QLatin1String("cantonese"))
        //% "粵語"
        return qtTrId("onboarding.language.spoken.cantonese");
    if (spokenID == QLatin1String("japanese"))
        //% "日本語"
        return qtTrId("onboarding.language.spoken.japanese");
    //% "한국어"
    return qtTrId("onboarding.language.spoken.korean");
}

QString subtitleOf(const OutputLanguageOption &option)
{
    // Prefers the option's target language and falls back to its short label when that is empty.
    return option.targetLanguage.value_or(option.shortLabel);
}

bool containsChoice(const QList<SpokenLanguageChoice> &choices, const QString &id)
{
    return std::any_of(choices.begin(), choices.end(), [&](const SpokenLanguageChoice &c) { return c.id == id; });
}

} // namespace

QString defaultSpokenLanguage(const LocaleInfo &locale, const OutputLanguageList &languages)
{
    const QString &code = locale.languageCode;
    // Chinese maps straight to "mandarin" without consulting the catalogue.
    if (code == QLatin1String("zh"))
        return QStringLiteral("mandarin");
    if (!code.isEmpty()) {
        // "yue" and "pt" name catalogue identifiers of their own ("yue-Hant", "pt-BR").
        const std::optional<OutputLanguageOption> option = OutputLanguageConfiguration::option(code, languages);
        // Only a plain language option counts; a missing option or one of another kind falls
        // through to "english".
        if (option && option->kind == OutputLanguageKind::language)
            return spokenLanguageID(option->id);
    }
    return QStringLiteral("english");
}

QString spokenLanguageID(const QString &outputLanguageID)
{
    const QString normalized = OutputLanguage::normalizeID(outputLanguageID);
    for (const NamedSpokenLanguage &named : namedSpokenLanguages)
        if (normalized == QLatin1String(named.outputLanguageID))
            return QString::fromLatin1(named.id);
    // Ids outside the table come back only normalised; for example, "zh-Hant" stays "zh-Hant"
    // while "zh-Hans" becomes "mandarin".
    return normalized;
}

std::optional<SpokenLanguageChoice> spokenLanguageChoice(const QString &spokenID, const OutputLanguageList &languages,
                                                         const LocaleInfo &locale)
{
    // Named ids bypass the catalogue, so "english" always yields a choice; the dereference in
    // spokenLanguageSuggestions relies on this.
    if (const NamedSpokenLanguage *named = namedSpokenLanguage(spokenID))
        return SpokenLanguageChoice{spokenID, spokenTitle(spokenID), QString::fromLatin1(named->englishName)};
    const std::optional<OutputLanguageOption> option = OutputLanguageConfiguration::option(spokenID, languages);
    if (!option)
        return std::nullopt;
    return SpokenLanguageChoice{spokenID, option->localizedDisplayName(locale), subtitleOf(*option)};
}

QList<SpokenLanguageChoice> spokenLanguageSuggestions(const QStringList &candidates, const QString &selectedID,
                                                      const OutputLanguageList &languages, const LocaleInfo &locale)
{
    QList<SpokenLanguageChoice> chips;
    for (const QString &candidate : candidates) {
        // The limit counts accepted chips, not candidates; unknown or duplicate candidates are
        // skipped without using a slot.
        if (chips.size() >= spokenSuggestionLimit)
            break;
        const std::optional<SpokenLanguageChoice> choice = spokenLanguageChoice(spokenLanguageID(candidate), languages, locale);
        if (choice && !containsChoice(chips, choice->id))
            chips.append(*choice);
    }
    const QString english = QStringLiteral("english");
    if (!containsChoice(chips, english)) {
        // If "ja", "ko" and "fr" fill all three slots, "fr" is dropped for English, so the
        // suggestions stay at three.
        if (chips.size() >= spokenSuggestionLimit)
            chips.removeLast();
        chips.append(*spokenLanguageChoice(english, languages, locale));
    }
    // The current choice is appended past the limit, so up to four chips can come back.
    if (!selectedID.isEmpty() && !containsChoice(chips, selectedID)) {
        if (std::optional<SpokenLanguageChoice> current = spokenLanguageChoice(selectedID, languages, locale))
            chips.append(*current);
    }
    return chips;
}

QList<SpokenLanguageChoice> spokenPickerChoices(const QString &search, const OutputLanguageList &languages,
                                                const LocaleInfo &locale)
{
    const QString query = search.trimmed().toLower();
    QList<SpokenLanguageChoice> rows;
    // The query is matched as a substring of each lowercased field; an empty query keeps every
    // row.
    for (const OutputLanguageOption &option : OutputLanguageConfiguration::enabledOptions(languages)) {
        if (option.kind == OutputLanguageKind::auto_)
            continue;
        // The row id is the spoken id, so the "zh-Hans" option appears as "mandarin" but keeps the
        // catalogue's title.
        SpokenLanguageChoice row{spokenLanguageID(option.id), option.localizedDisplayName(locale), subtitleOf(option)};
        const QString searched[] = {row.id, row.title, row.subtitle, option.shortLabel};
        const bool matches = query.isEmpty() || std::any_of(std::begin(searched), std::end(searched), [&](const QString &field) {
                                 return field.toLower().contains(query);
                             });
        if (matches)
            rows.append(std::move(row));
    }
    return rows;
}

} // namespace Velmo
