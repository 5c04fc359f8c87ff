/*
 * Implements the Writing page's catalogue rules as free functions over an OutputLanguageList.
 * Identifiers that come from outside pass through OutputLanguage::normalizeID before they are
 * matched. Each lookup takes the first enabled option with that identifier, in catalogue order, so
 * a disabled or unknown identifier simply yields nothing.
 */
#include "main/WritingRules.h"

#include "core/OutputLanguage.h"
#include "core/OutputLanguageSearch.h"

namespace Velmo {

namespace {

bool isLanguage(const OutputLanguageOption &option)
{
    return option.kind == OutputLanguageKind::language;
}

OutputLanguageList enabledLanguages(const OutputLanguageList &languages)
{
    OutputLanguageList result;
    // Keeps the enabled options in their order and drops any option whose kind is not a language.
    for (const OutputLanguageOption &option : OutputLanguageConfiguration::enabledOptions(languages))
        if (isLanguage(option))
            result.append(option);
    return result;
}

// The first enabled option in catalogue order with exactly this identifier.
const OutputLanguageOption *enabledOption(const OutputLanguageList &languages, const QString &id)
{
    for (const OutputLanguageOption &option : languages)
        if (option.enabled && option.id == id)
            return &option;
    return nullptr;
}

} // namespace

OutputLanguageList suggestedOutputLanguages(const OutputLanguageList &languages, const QStringList &suggestedIDs)
{
    const QString autoID = OutputLanguage::auto_().rawValue;
    OutputLanguageList suggestions;
    for (const QString &id : suggestedIDs) {
        // Auto is compared in its raw form before normalizing, so a suggested Auto entry never
        // becomes a suggestion.
        if (id == autoID)
            continue;
        if (const OutputLanguageOption *option = enabledOption(languages, OutputLanguage::normalizeID(id)))
            suggestions.append(*option);
    }
    // When no suggested identifier matches an enabled language, the fallback is the whole enabled
    // list, and that list is not cut to six.
    if (suggestions.isEmpty())
        return enabledLanguages(languages);
    // For example, eight matching identifiers give the first six in suggestedIDs order. A repeated
    // identifier is appended each time it appears.
    return suggestions.mid(0, maximumLanguageSuggestions);
}

OutputLanguageList filteredOutputLanguages(const OutputLanguageList &languages, const QString &searchText,
                                           const LocaleInfo &locale)
{
    return searchOutputLanguages(languages, searchText, locale);
}

QString cyclePreviewText(const QStringList &draft, const OutputLanguageList &languages, const LocaleInfo &locale)
{
    QStringList names;
    // Disabled or unknown draft entries are skipped silently, so a draft of en, xx, fr with xx
    // unknown shows only the two names and a single arrow.
    for (const QString &entry : draft)
        if (const OutputLanguageOption *option = enabledOption(languages, OutputLanguage::normalizeID(entry)))
            names.append(option->localizedDisplayName(locale));
    return names.join(QStringLiteral(" → "));
}

QString nativeLanguageDisplayName(const QString &profileLanguage, const OutputLanguageList &languages,
                                  const LocaleInfo &locale)
{
    if (profileLanguage.isEmpty()) {
        //% "Not set"
        return qtTrId("settings.profile.notSet");
    }
    if (const auto option = OutputLanguageConfiguration::option(profileLanguage, languages))
        return option->localizedDisplayName(locale);
    // When the lookup finds no option, the normalized text itself is shown as the name.
    return OutputLanguage::normalizeID(profileLanguage);
}

bool isNativeLanguage(const QString &profileLanguage, const QString &optionID)
{
    // Only the stored value is normalized; optionID is compared exactly as given.
    return OutputLanguage::normalizeID(profileLanguage) == optionID;
}

} // namespace Velmo
