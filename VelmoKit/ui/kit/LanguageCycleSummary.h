// What the one-line summary of the output-language cycle shows: chips for the first three
// languages (one "Auto" chip when there are none), a "+N" count for the rest, and the
// label a screen reader says for the whole row.
#pragma once

#include "core/LocaleInfo.h"
#include "core/OutputLanguageOption.h"

#include <QList>
#include <QString>

namespace Velmo {

// One language of the cycle as the summary needs it; `name` is in the interface's locale.
struct LanguageCycleEntry {
    QString id;
    QString shortLabel;
    QString name;
};

QList<LanguageCycleEntry> languageCycleEntries(const QList<OutputLanguageOption> &options, const LocaleInfo &locale);

struct LanguageCycleChip {
    QString id;
    QString label;
    bool operator==(const LanguageCycleChip &) const = default;
};

struct LanguageCycleSummaryContent {
    QList<LanguageCycleChip> chips;
    QString overflowText; // "+2"; empty for three languages or fewer
    QString accessibleLabel;
};

inline constexpr int languageCycleVisibleChips = 3;

LanguageCycleSummaryContent languageCycleSummary(const QList<LanguageCycleEntry> &languages);

} // namespace Velmo
