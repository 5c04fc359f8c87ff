/*
 * Converts output-language options and their engine-support flags between JSON and values, and
 * derives the names and chip labels the interface shows. fromJson reads every field through
 * JsonFields, then maps the "kind" text and parses the nested engine object, and any failure along
 * the way yields nullopt for the whole option. toJson writes the same keys back, adding the two
 * optional ones only when set, so a round trip keeps them absent. localizedDisplayName falls back
 * from the exact locale to its language code, English, the first stored name and finally the id.
 */
#include "core/OutputLanguageOption.h"

#include "core/JsonFields.h"

#include <QHash>
#include <QJsonArray>

namespace Velmo {

std::optional<OutputLanguageEngineSupport> OutputLanguageEngineSupport::fromJson(const QJsonValue &value)
{
    const JsonFields fields(value);
    OutputLanguageEngineSupport support;
    if (!fields.read("dira", support.dira) || !fields.read("classic", support.classic))
        return std::nullopt;
    return support;
}

QJsonObject OutputLanguageEngineSupport::toJson() const
{
    return {{QStringLiteral("dira"), dira}, {QStringLiteral("classic"), classic}};
}

std::optional<OutputLanguageOption> OutputLanguageOption::fromJson(const QJsonValue &value)
{
    const JsonFields fields(value);
    OutputLanguageOption option;
    QString kind;
    QJsonValue engines;
    // The && chain stops at the first failed read, so later fields are never looked at; the partly
    // filled `option` is simply discarded.
    const bool complete = fields.read("id", option.id) && fields.read("kind", kind)
        && fields.read("enabled", option.enabled) && fields.read("locked", option.locked)
        && fields.read("displayName", option.displayName) && fields.read("shortLabel", option.shortLabel)
        && fields.readOptional("targetLanguage", option.targetLanguage)
        && fields.readOptional("requirements", option.requirements)
        && fields.read("direction", option.direction) && fields.read("defaultOrder", option.defaultOrder)
        && fields.read("aliases", option.aliases) && fields.read("legacyIds", option.legacyIds)
        && fields.read("supportedEngines", engines);
    if (!complete)
        return std::nullopt;

    // The comparison is exact and case-sensitive: "Auto" or "LANGUAGE" reject the option.
    if (kind == QLatin1String("auto"))
        option.kind = OutputLanguageKind::auto_;
    else if (kind == QLatin1String("language"))
        option.kind = OutputLanguageKind::language;
    else
        return std::nullopt;

    // The engines object is kept as a raw value until here, so a malformed or mistyped
    // "supportedEngines" rejects the whole option as well.
    const auto support = OutputLanguageEngineSupport::fromJson(engines);
    if (!support)
        return std::nullopt;
    option.supportedEngines = *support;
    return option;
}

QJsonObject OutputLanguageOption::toJson() const
{
    // displayName is copied one key at a time; a QMap iterates its keys in sorted order.
    QJsonObject names;
    for (auto it = displayName.begin(); it != displayName.end(); ++it)
        names.insert(it.key(), it.value());

    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), kind == OutputLanguageKind::auto_ ? QStringLiteral("auto") : QStringLiteral("language")},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("locked"), locked},
        {QStringLiteral("displayName"), names},
        {QStringLiteral("shortLabel"), shortLabel},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("defaultOrder"), defaultOrder},
        {QStringLiteral("aliases"), QJsonArray::fromStringList(aliases)},
        {QStringLiteral("legacyIds"), QJsonArray::fromStringList(legacyIds)},
        {QStringLiteral("supportedEngines"), supportedEngines.toJson()},
    };
    // Unset optional keys are left out entirely rather than written as null.
    if (targetLanguage)
        object.insert(QStringLiteral("targetLanguage"), *targetLanguage);
    if (requirements)
        object.insert(QStringLiteral("requirements"), *requirements);
    return object;
}

QString OutputLanguageOption::localizedDisplayName(const LocaleInfo &locale) const
{
    QString identifier = locale.identifier();
    // Underscores become hyphens so an identifier such as "pt_BR" can match a name stored under
    // "pt-BR".
    identifier.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Example: for locale "fr_CA" with names under "fr" and "en", "fr-CA" misses and "fr" is
    // returned. An empty language code is skipped by the isEmpty check.
    for (const QString &key : {identifier, locale.languageCode, QStringLiteral("en")}) {
        if (!key.isEmpty() && displayName.contains(key))
            return displayName.value(key);
    }
    // With no locale or English match, first() returns the name under the smallest key in QMap
    // order.
    if (!displayName.isEmpty())
        return displayName.first();
    return id;
}

QString OutputLanguageOption::builtinShortLabel(const QString &id)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("auto"), QStringLiteral("AUTO")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简中")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁中")},
        {QStringLiteral("en"), QStringLiteral("EN")},
        {QStringLiteral("ja"), QStringLiteral("日")},
        {QStringLiteral("yue-Hant"), QStringLiteral("粵")},
        {QStringLiteral("ko"), QStringLiteral("한")},
        {QStringLiteral("es"), QStringLiteral("ES")},
        {QStringLiteral("fr"), QStringLiteral("FR")},
        {QStringLiteral("de"), QStringLiteral("DE")},
        {QStringLiteral("it"), QStringLiteral("IT")},
        {QStringLiteral("pt-BR"), QStringLiteral("PT")},
        {QStringLiteral("ru"), QStringLiteral("RU")},
        {QStringLiteral("ar"), QStringLiteral("AR")},
        {QStringLiteral("hi"), QStringLiteral("हि")},
        {QStringLiteral("th"), QStringLiteral("TH")},
        {QStringLiteral("vi"), QStringLiteral("VI")},
        {QStringLiteral("id"), QStringLiteral("ID")},
    };
    // Identifiers without a fixed label are upper-cased, for example "nl" becomes "NL"; an empty
    // id gives an empty label.
    return labels.value(id, id.toUpper());
}

} // namespace Velmo
