/*
 * Keeps the onboarding output-language list in the shape of auto first, then at most four
 * languages, and builds the step's chips and picker rows from the catalogue. Each toggle result
 * passes through normalizedOutputSelection, so the returned list always starts with one canonical
 * auto entry.
 */
#include "onboarding/OutputLanguageSelection.h"

#include "core/OutputLanguage.h"
#include "core/OutputLanguageSearch.h"

#include <algorithm>

namespace Velmo {

namespace {

const QString autoID = QStringLiteral("auto");

// Compares after normalisation, so any spelling that normalizeID maps to auto counts as Auto.
bool standsForAuto(const QString &id)
{
    return OutputLanguage::normalizeID(id) == autoID;
}

} // namespace

QStringList normalizedOutputSelection(const QStringList &selection)
{
    QStringList normalized{autoID};
    normalized += selectedLanguageIDs(selection);
    // Cuts to five entries, so auto plus six languages keeps auto and the first four.
    return normalized.mid(0, outputLanguageLimit + 1);
}

QStringList toggledOutputSelection(const QStringList &selection, const QString &id, bool locked)
{
    if (locked)
        return selection;
    const QString language = OutputLanguage::normalizeID(id);
    QStringList toggled = selection;
    // The add cap counts the auto slot, so auto plus four languages takes nothing more, while
    // removal still works on a full list.
    if (toggled.contains(language))
        toggled.removeAll(language);
    else if (toggled.size() < outputLanguageLimit + 1)
        toggled.append(language);
    return normalizedOutputSelection(toggled);
}

QStringList selectedLanguageIDs(const QStringList &selection)
{
    QStringList languages;
    std::copy_if(selection.begin(), selection.end(), std::back_inserter(languages),
                 [](const QString &id) { return !standsForAuto(id); });
    return languages;
}

OutputLanguageList outputChipOptions(const QStringList &selection, const QStringList &suggested,
                                     const OutputLanguageList &languages)
{
    QStringList ids;
    auto appendLanguage = [&ids](const QString &entry) {
        const QString id = OutputLanguage::normalizeID(entry);
        if (id != autoID && !ids.contains(id))
            ids.append(id);
    };
    for (const QString &entry : selection)
        appendLanguage(entry);
    for (const QString &entry : suggested) {
        // Suggestions only fill up to three, but chosen languages are all kept, even beyond three;
        // duplicates and auto are skipped by appendLanguage.
        if (ids.size() >= outputChipTarget)
            break;
        appendLanguage(entry);
    }

    OutputLanguageList chips;
    for (const QString &id : ids) {
        const auto option = std::find_if(languages.begin(), languages.end(),
                                         [&](const OutputLanguageOption &o) { return o.id == id && o.enabled; });
        // Ids with no enabled catalogue entry are dropped, so there can be fewer chips than
        // collected ids.
        if (option != languages.end())
            chips.append(*option);
    }
    return chips;
}

OutputLanguageList outputPickerOptions(const QString &search, const OutputLanguageList &languages,
                                       const LocaleInfo &locale)
{
    return searchOutputLanguages(languages, search, locale);
}

} // namespace Velmo
