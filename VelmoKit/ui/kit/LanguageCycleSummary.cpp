/*
 * Turns output-language options into summary entries and builds the chips, overflow count and
 * screen-reader label from them.
 */
#include "ui/kit/LanguageCycleSummary.h"

#include <algorithm>

namespace Velmo {

QList<LanguageCycleEntry> languageCycleEntries(const QList<OutputLanguageOption> &options, const LocaleInfo &locale)
{
    QList<LanguageCycleEntry> entries;
    for (const OutputLanguageOption &option : options)
        entries.append({option.id, option.shortLabel, option.localizedDisplayName(locale)});
    return entries;
}

LanguageCycleSummaryContent languageCycleSummary(const QList<LanguageCycleEntry> &languages)
{
    LanguageCycleSummaryContent content;
    if (languages.isEmpty()) {
        // An empty cycle gives a single Auto chip and no overflow text.
        content.chips.append({QStringLiteral("auto"), QStringLiteral("Auto")});
        //% "Output language: Auto"
        content.accessibleLabel = qtTrId("settings.language.cycle.a11y.auto");
        return content;
    }
    // Five languages show three chips and leave two: overflowText becomes "+2" and the label lists
    // three names followed by " (+2)".
    const qsizetype shown = std::min<qsizetype>(languages.size(), languageCycleVisibleChips);
    QStringList names;
    for (qsizetype i = 0; i < shown; ++i) {
        content.chips.append({languages[i].id, languages[i].shortLabel});
        names.append(languages[i].name);
    }
    const qsizetype rest = languages.size() - shown;
    QString restSuffix;
    if (rest > 0) {
        //% "+%1"
        content.overflowText = qtTrId("+%lld").arg(rest);
        restSuffix = QStringLiteral(" (+%1)").arg(rest);
    }
    // Both at once, so a name holding "%2" stays as it is.
    //% "Output cycle: %1%2"
    content.accessibleLabel = qtTrId("settings.language.cycle.a11y").arg(names.join(QStringLiteral(", ")), restSuffix);
    return content;
}

} // namespace Velmo
