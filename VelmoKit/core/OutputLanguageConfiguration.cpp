/*
 * Decodes and encodes the output-language configuration and the user's saved preferences, and
 * derives the language cycle from the option list and preferred identifiers. effectivePreferredIDs
 * builds the cycle that resolvedLanguageID, nextPreferredID and preferredOptions all work on, so
 * its filtering rules hold for each of them.
 */
#include "core/OutputLanguageConfiguration.h"

#include "core/JsonFields.h"
#include "core/OutputLanguage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace Velmo {

namespace {
// Counts the leading "auto" too, so at most four chosen languages follow it.
constexpr qsizetype maximumCycleLength = 5;
}

std::optional<OutputLanguagePreferences> OutputLanguagePreferences::fromJson(const QJsonValue &value)
{
    const JsonFields fields(value);
    OutputLanguagePreferences preferences;
    // The preferred list is required and the default optional; a false from either read rejects
    // the preferences.
    if (!fields.read("preferredOutputLanguages", preferences.preferredOutputLanguages)
        || !fields.readOptional("configuredDefaultOutputLanguage", preferences.configuredDefaultOutputLanguage))
        return std::nullopt;
    return preferences;
}

QJsonObject OutputLanguagePreferences::toJson() const
{
    QJsonObject object{{QStringLiteral("preferredOutputLanguages"), QJsonArray::fromStringList(preferredOutputLanguages)}};
    // A missing default is left out of the object rather than written as null.
    if (configuredDefaultOutputLanguage)
        object.insert(QStringLiteral("configuredDefaultOutputLanguage"), *configuredDefaultOutputLanguage);
    return object;
}

std::optional<OutputLanguageConfiguration> OutputLanguageConfiguration::fromJson(const QJsonValue &value)
{
    const JsonFields fields(value);
    OutputLanguageConfiguration configuration;
    QJsonValue languages;
    QJsonValue preferences;
    if (!fields.read("version", configuration.version) || !fields.read("languages", languages)
        || !fields.read("userPreferences", preferences) || !languages.isArray())
        return std::nullopt;

    // One option that fails to decode rejects the whole configuration, so a partly valid list is
    // never returned.
    for (const QJsonValue &element : languages.toArray()) {
        auto option = OutputLanguageOption::fromJson(element);
        if (!option)
            return std::nullopt;
        configuration.languages.append(std::move(*option));
    }
    auto decodedPreferences = OutputLanguagePreferences::fromJson(preferences);
    if (!decodedPreferences)
        return std::nullopt;
    configuration.userPreferences = std::move(*decodedPreferences);
    return configuration;
}

std::optional<OutputLanguageConfiguration> OutputLanguageConfiguration::fromJsonData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an array or a scalar is rejected as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject OutputLanguageConfiguration::toJson() const
{
    QJsonArray options;
    for (const OutputLanguageOption &option : languages)
        options.append(option.toJson());
    return {
        {QStringLiteral("version"), version},
        {QStringLiteral("languages"), options},
        {QStringLiteral("userPreferences"), userPreferences.toJson()},
    };
}

QByteArray OutputLanguageConfiguration::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

QStringList OutputLanguageConfiguration::effectivePreferredIDs(const QStringList &preferred,
                                                               const OutputLanguageList &languages)
{
    QSet<QString> enabledIDs;
    for (const OutputLanguageOption &option : languages)
        if (option.enabled)
            enabledIDs.insert(option.id);

    const QString autoID = OutputLanguage::auto_().rawValue;
    // The cycle always starts with "auto", so it is never empty even when no option is enabled.
    QStringList cycle{autoID};
    for (const QString &entry : preferred) {
        const QString id = OutputLanguage::normalizeID(entry);
        // Entries are normalised before the checks; an explicit "auto", an identifier with no
        // enabled option, a repeat, or anything past the length limit is skipped. With "en" and
        // "ja" enabled, ["english", "en", "xx", "ja"] gives [auto, en, ja].
        if (id == autoID || !enabledIDs.contains(id) || cycle.contains(id) || cycle.size() >= maximumCycleLength)
            continue;
        cycle.append(id);
    }
    return cycle;
}

std::optional<OutputLanguageOption> OutputLanguageConfiguration::option(const QString &identifier,
                                                                        const OutputLanguageList &languages)
{
    const QString id = OutputLanguage::normalizeID(identifier);
    for (const OutputLanguageOption &option : languages)
        if (option.enabled && option.id == id)
            return option;
    return std::nullopt;
}

QString OutputLanguageConfiguration::resolvedLanguageID(const std::optional<QString> &selected,
                                                        const OutputLanguageList &languages,
                                                        const QStringList &preferred,
                                                        const std::optional<QString> &configuredDefault)
{
    const QStringList cycle = effectivePreferredIDs(preferred, languages);
    // The selected identifier wins over the configured default, and either counts only if it is in
    // the cycle; with cycle [auto, en], selected "fr" and default "english" give "en".
    for (const auto &candidate : {selected, configuredDefault}) {
        if (!candidate)
            continue;
        const QString id = OutputLanguage::normalizeID(*candidate);
        if (cycle.contains(id))
            return id;
    }
    return OutputLanguage::auto_().rawValue;
}

QString OutputLanguageConfiguration::nextPreferredID(const QString &current, const OutputLanguageList &languages,
                                                     const QStringList &preferred)
{
    const QStringList cycle = effectivePreferredIDs(preferred, languages);
    const qsizetype position = cycle.indexOf(current); // -1 when absent: steps to the first entry
    // The cycle is never empty, so the modulo is safe; with [auto, en, ja], "ja" wraps to "auto".
    // current is looked up as given, without normalising.
    return OutputLanguage::normalizeID(cycle.at((position + 1) % cycle.size()));
}

OutputLanguageList OutputLanguageConfiguration::enabledOptions(const OutputLanguageList &languages)
{
    OutputLanguageList enabled;
    std::copy_if(languages.begin(), languages.end(), std::back_inserter(enabled),
                 [](const OutputLanguageOption &option) { return option.enabled; });
    // Sorted by defaultOrder, then by identifier in code-point order; stable_sort keeps the input
    // order of options equal in both.
    std::stable_sort(enabled.begin(), enabled.end(), [](const OutputLanguageOption &a, const OutputLanguageOption &b) {
        if (a.defaultOrder != b.defaultOrder)
            return a.defaultOrder < b.defaultOrder;
        return compareByCodePoint(a.id, b.id) < 0;
    });
    return enabled;
}

OutputLanguageList OutputLanguageConfiguration::preferredOptions(const OutputLanguageList &languages,
                                                                 const QStringList &preferred)
{
    OutputLanguageList options;
    // Follows cycle order; "auto" appears only if the list has an enabled option with that
    // identifier, since the cycle holds it regardless.
    for (const QString &id : effectivePreferredIDs(preferred, languages)) {
        const auto match = std::find_if(languages.begin(), languages.end(), [&](const OutputLanguageOption &option) {
            return option.enabled && option.id == id;
        });
        if (match != languages.end())
            options.append(*match);
    }
    return options;
}

} // namespace Velmo
