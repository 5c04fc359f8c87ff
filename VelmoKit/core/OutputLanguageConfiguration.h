// The output-language catalogue with the user's choices, as the backend serves it, and
// the pure rules over it: the Shift cycle ("auto" then at most four languages), the
// language a session starts with, the next language on Shift, lookup and ordering.
// Plain values; the rules are functions of their arguments and safe on any thread.
#pragma once

#include "core/OutputLanguageOption.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace Velmo {

using OutputLanguageList = QList<OutputLanguageOption>;

struct OutputLanguagePreferences {
    QStringList preferredOutputLanguages;
    std::optional<QString> configuredDefaultOutputLanguage;

    static std::optional<OutputLanguagePreferences> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    bool operator==(const OutputLanguagePreferences &) const = default;
};

struct OutputLanguageConfiguration {
    QString version;
    OutputLanguageList languages;
    OutputLanguagePreferences userPreferences;

    // None when any key is missing or mistyped anywhere inside, or a "kind" is unknown.
    static std::optional<OutputLanguageConfiguration> fromJson(const QJsonValue &value);
    static std::optional<OutputLanguageConfiguration> fromJsonData(const QByteArray &data);
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    bool operator==(const OutputLanguageConfiguration &) const = default;

    // The Shift cycle: "auto", then the preferred entries (normalised) that name enabled
    // options, without repeats, at most five entries in all.
    static QStringList effectivePreferredIDs(const QStringList &preferred, const OutputLanguageList &languages);
    // The first enabled option whose id equals the normalised identifier.
    static std::optional<OutputLanguageOption> option(const QString &identifier, const OutputLanguageList &languages);
    // The language a session starts with: the selected one when it is in the cycle, else
    // the configured default when it is, else "auto".
    static QString resolvedLanguageID(const std::optional<QString> &selected, const OutputLanguageList &languages,
                                      const QStringList &preferred, const std::optional<QString> &configuredDefault);
    // The entry after `current` (compared as given) in the cycle, wrapping; "auto" when
    // `current` is not in the cycle.
    static QString nextPreferredID(const QString &current, const OutputLanguageList &languages,
                                   const QStringList &preferred);
    // Enabled options by defaultOrder, then id by code point.
    static OutputLanguageList enabledOptions(const OutputLanguageList &languages);
    // The options of the cycle, in cycle order; identifiers without an enabled option are left out.
    static OutputLanguageList preferredOptions(const OutputLanguageList &languages, const QStringList &preferred);

    // The catalogue built into the app: Auto and seventeen languages.
    static const OutputLanguageList &builtInLanguages();
};

} // namespace Velmo
