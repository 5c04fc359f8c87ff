/*
 * Filters the catalogue for the language pickers: enabledOptions supplies the sorted enabled rows,
 * Auto-kind rows are dropped, and a row is kept when the lower-cased query is empty or found in
 * its id, localized name or target language.
 */
#include "core/OutputLanguageSearch.h"

namespace Velmo {

OutputLanguageList searchOutputLanguages(const OutputLanguageList &languages, const QString &searchText,
                                         const LocaleInfo &locale)
{
    const QString query = searchText.trimmed().toLower();
    OutputLanguageList matches;
    for (const OutputLanguageOption &option : OutputLanguageConfiguration::enabledOptions(languages)) {
        if (option.kind != OutputLanguageKind::language)
            continue;
        const bool matchesQuery = query.isEmpty() || option.id.toLower().contains(query)
            || option.localizedDisplayName(locale).toLower().contains(query)
            || option.targetLanguage.value_or(QString()).toLower().contains(query);
        if (matchesQuery)
            matches.append(option);
    }
    return matches;
}

} // namespace Velmo
