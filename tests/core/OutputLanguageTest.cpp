/*
 * Tests output-language identifiers and the built-in language catalogue. normalizeID turns free
 * text into canonical ids. OutputLanguageConfiguration builds a cycle that begins with "auto" from
 * a preferred list plus the available options, then resolves and steps through that cycle. Options
 * and whole configurations must round-trip through JSON, and the built-in catalogue must match a
 * golden JSON file entry by entry. Small helpers build options that set only id, order and
 * enabled, so each rule can be checked in isolation, alongside locale parsing, localized names and
 * short labels.
 */
#include "core/OutputLanguage.h"
#include "core/OutputLanguageConfiguration.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// Sets only the three fields that lookup, ordering and filtering read; every other field keeps its
// default, so equality with a catalogue entry is not expected.
OutputLanguageOption language(const QString &id, qint64 order = 10, bool enabled = true)
{
    OutputLanguageOption option;
    option.id = id;
    option.defaultOrder = order;
    option.enabled = enabled;
    return option;
}

// Every option gets order 10 and is enabled, so any ordering among these falls back to comparing
// ids.
OutputLanguageList languages(const QStringList &ids)
{
    OutputLanguageList list;
    for (const QString &id : ids)
        list << language(id);
    return list;
}

// The golden-file test below pins this list to 18 entries, with Auto first and defaultOrder equal
// to ten times the index.
const OutputLanguageList &builtIn()
{
    return OutputLanguageConfiguration::builtInLanguages();
}

// Invalid JSON gives a null document whose object() is empty, so a bad literal surfaces as a
// failed decode in the test rather than a crash.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A complete Auto option with every required key. The trailing "extra" key is unknown and must be
// ignored. The configuration test starts from this object and breaks one field at a time.
const char *autoOptionJson = R"({"id":"auto","kind":"auto","enabled":true,"locked":true,
    "displayName":{"en":"Auto"},"shortLabel":"AUTO","direction":"ltr","defaultOrder":0,
    "aliases":[],"legacyIds":["auto"],"supportedEngines":{"dira":true,"classic":true},"extra":1})";

} // namespace

TEST(OutputLanguage, NormalizeID)
{
    // Known names and aliases map to canonical ids after trimming. Text outside the table,
    // including the capitalised "English", bare "zh" and "chinese", comes back unchanged apart
    // from trimming, so matching is case-sensitive. Blank input becomes "auto".
    const std::vector<std::pair<QString, QString>> cases = {
        {"english", "en"},
        {"  mandarin\n", "zh-Hans"},
        {"traditional-chinese", "zh-Hant"},
        {"traditional_mandarin", "zh-Hant"},
        {"cantonese", "yue-Hant"},
        {"yue", "yue-Hant"},
        {"zh-yue", "yue-Hant"},
        {"pt", "pt-BR"},
        {"portuguese", "pt-BR"},
        {"indonesian", "id"},
        {"English", "English"},
        {"zh", "zh"},
        {"chinese", "chinese"},
        {"en", "en"},
        {"zh-Hans", "zh-Hans"},
        {"", "auto"},
        {" \t\n", "auto"},
        {"\u3000english\u00a0", "en"}, // Unicode blanks trim like ASCII ones
        {" en ", "en"},                 // text outside the table comes back trimmed
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_EQ(OutputLanguage::normalizeID(input), expected) << input.toStdString();
        // Feeding each expected value back in checks that canonical ids are fixed points, for
        // example "zh-Hant" stays "zh-Hant" rather than being mapped again.
        EXPECT_EQ(OutputLanguage::normalizeID(expected), expected) << "not idempotent: " << expected.toStdString();
    }
    EXPECT_EQ(OutputLanguage::auto_().rawValue, "auto");
}

TEST(OutputLanguage, JsonIsABareStringNormalisedOnDecoding)
{
    // An option value is a bare JSON string, not an object. Decoding normalizes it, so
    // "traditional_mandarin" is stored, and encoded again, as "zh-Hant".
    const auto decoded = OutputLanguage::fromJson(QJsonValue(QStringLiteral("traditional_mandarin")));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rawValue, "zh-Hant");
    EXPECT_EQ(decoded->toJson(), QJsonValue(QStringLiteral("zh-Hant")));
    // A JSON number is not a language, so decoding yields an empty optional.
    EXPECT_FALSE(OutputLanguage::fromJson(QJsonValue(3)));
}

TEST(OutputLanguageRules, EffectivePreferredIDs)
{
    // A copy of the catalogue with only "ja" disabled, used to show that a disabled option drops
    // out of the cycle.
    OutputLanguageList withDisabledJa = builtIn();
    for (auto &option : withDisabledJa)
        option.enabled = option.id != "ja";

    struct Case {
        QStringList preferred;
        OutputLanguageList languages;
        QStringList cycle;
    };
    // Entries are normalized ("english" becomes "en", "japanese" becomes "ja"), duplicates keep
    // their first position, and "auto" always comes first wherever it appears. Unknown ids such as
    // "xx", disabled options and alias-only names such as "chinese" are dropped. Even an empty
    // option list yields {"auto"}.
    const std::vector<Case> cases = {
        {{"en", "english", "ja", "auto", "fr", "de", "es"}, builtIn(), {"auto", "en", "ja", "fr", "de"}},
        {{"auto", "zh-Hans", "en", "yue-Hant"}, builtIn(), {"auto", "zh-Hans", "en", "yue-Hant"}},
        {{"chinese"}, builtIn(), {"auto"}}, // aliases are not consulted
        {{}, builtIn(), {"auto"}},
        {{"xx", "ja"}, withDisabledJa, {"auto"}},
        {{"  japanese ", "ko"}, {}, {"auto"}}, // "auto" leads even without an Auto option
        {{"japanese", "cantonese"}, builtIn(), {"auto", "ja", "yue-Hant"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OutputLanguageConfiguration::effectivePreferredIDs(c.preferred, c.languages), c.cycle)
            << c.preferred.join(',').toStdString();
}

TEST(OutputLanguageRules, NextPreferredID)
{
    // effectivePreferredIDs turns this list into the cycle auto, en, ja.
    const QStringList preferred{"en", "ja"}; // cycle: auto, en, ja
    // The last entry wraps back to "auto", and an id outside the cycle restarts at "auto".
    // "english" gives "auto" rather than "ja", so the current id is not normalized before it is
    // looked up.
    const std::vector<std::pair<QString, QString>> cases = {
        {"auto", "en"}, {"en", "ja"}, {"ja", "auto"}, {"fr", "auto"}, {"english", "auto"},
    };
    for (const auto &[current, next] : cases)
        EXPECT_EQ(OutputLanguageConfiguration::nextPreferredID(current, builtIn(), preferred), next)
            << current.toStdString();
    // An empty preferred list leaves the cycle as just {"auto"}, so stepping from "auto" stays on
    // "auto".
    EXPECT_EQ(OutputLanguageConfiguration::nextPreferredID("auto", builtIn(), {}), "auto");
}

TEST(OutputLanguageRules, ResolvedLanguageID)
{
    using Opt = std::optional<QString>;
    const QStringList preferred{"en", "ja"};
    struct Case {
        Opt selected;
        Opt configuredDefault;
        QString expected;
    };
    // The selection wins when it normalizes to an id in the cycle. Otherwise the configured
    // default wins if it normalizes to one ("japanese" becomes "ja"), and otherwise the result is
    // "auto". With "fr" in both places, neither is in the cycle auto, en, ja, so the result is
    // "auto".
    const std::vector<Case> cases = {
        {"english", std::nullopt, "en"},
        {"fr", "ja", "ja"},
        {"fr", "fr", "auto"},
        {std::nullopt, std::nullopt, "auto"},
        {std::nullopt, "japanese", "ja"},
        {"", "ja", "auto"}, // a stored empty text is "auto", which is in the cycle
    };
    for (const Case &c : cases)
        EXPECT_EQ(OutputLanguageConfiguration::resolvedLanguageID(c.selected, builtIn(), preferred, c.configuredDefault),
                  c.expected)
            << c.selected.value_or("<none>").toStdString();
}

TEST(OutputLanguageRules, LookupSkipsDisabledOptionsAndOrderingBreaksTiesByCodePoint)
{
    // Both options share the id "ja", and the disabled one comes first. Lookup normalizes
    // "japanese" and must pass over the disabled entry to return the one with order 20.
    OutputLanguageList list{language("ja", 10, false), language("ja", 20, true)};
    const auto found = OutputLanguageConfiguration::option("japanese", list);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->defaultOrder, 20);
    EXPECT_FALSE(OutputLanguageConfiguration::option("ko", list));

    // "\U0001F600" sorts after "\uFF21" by code point, though its first UTF-16 unit is smaller.
    const OutputLanguageList unordered{language("b", 10), language("a", 10), language("z", 5),
                                       language("\U0001F600", 30), language("\uFF21", 30), language("off", 1, false)};
    // enabledOptions drops "off", then sorts by defaultOrder and breaks ties by id: z (5), then a
    // and b (10), then the two order-30 ids, compared by code point.
    QStringList ids;
    for (const auto &option : OutputLanguageConfiguration::enabledOptions(unordered))
        ids << option.id;
    EXPECT_EQ(ids, (QStringList{"z", "a", "b", "\uFF21", "\U0001F600"}));

    // The catalogue is already stored in enabled order, so this equality only holds while every
    // built-in entry is enabled and orders ascend.
    QStringList builtInOrder;
    for (const auto &option : OutputLanguageConfiguration::enabledOptions(builtIn()))
        builtInOrder << option.id;
    QStringList tableOrder;
    for (const auto &option : builtIn())
        tableOrder << option.id;
    EXPECT_EQ(builtInOrder, tableOrder);
}

TEST(OutputLanguageRules, PreferredOptionsFollowTheCycleAndLeaveOutMissingOptions)
{
    const OutputLanguageList list = languages({"ja", "en"});
    QStringList ids;
    // The result follows the cycle (en before ja), not the list (ja before en). The cycle's
    // leading "auto" has no option in this list, so it is left out rather than invented.
    for (const auto &option : OutputLanguageConfiguration::preferredOptions(list, {"en", "ja"}))
        ids << option.id;
    EXPECT_EQ(ids, (QStringList{"en", "ja"})); // no Auto option in the list
}

TEST(OutputLanguageOption, LocalizedDisplayName)
{
    // Dereferencing assumes the catalogue contains these ids; a missing one would fail here
    // instead of in an assertion.
    const auto ja = *OutputLanguageConfiguration::option("ja", builtIn());
    const auto yue = *OutputLanguageConfiguration::option("yue-Hant", builtIn());
    // Has a French name only, so neither the locale nor "en" matches, and the fallback to
    // whichever name exists is exercised.
    OutputLanguageOption onlyFrench = language("xx");
    onlyFrench.displayName = {{"fr", "Inconnu"}};
    const OutputLanguageOption unnamed = language("xx");

    struct Case {
        OutputLanguageOption option;
        QString locale;
        QString expected;
    };
    // Lookup order, as the cases show: the full identifier with its script, then the language
    // code, then "en", then any remaining name, then the id itself. "zh_Hans_CN" falls through to
    // the English name, so a name held for one script is not used for another.
    const std::vector<Case> cases = {
        {ja, "ja_JP", "日本語"},      // by the language code
        {ja, "fr_FR", "Japanese"},    // by "en"
        {yue, "zh_Hant", "粵語"},     // by the identifier, script kept
        {yue, "zh_Hans_CN", "Cantonese"},
        {yue, "de_DE", "Cantonese"},
        {onlyFrench, "de_DE", "Inconnu"},
        {unnamed, "en_US", "xx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.option.localizedDisplayName(LocaleInfo::fromIdentifier(c.locale)), c.expected)
            << c.locale.toStdString();
}

TEST(OutputLanguageOption, BuiltinShortLabel)
{
    // Catalogue ids get fixed labels. Any other text is uppercased, so "pt-br" is not treated as
    // "pt-BR" and becomes "PT-BR". Uppercasing is full Unicode, so "ß" expands to "SS".
    const std::vector<std::pair<QString, QString>> cases = {
        {"zh-Hans", "简中"}, {"yue-Hant", "粵"}, {"hi", "हि"}, {"pt-BR", "PT"},
        {"pt-br", "PT-BR"},  {"ms", "MS"},      {"english", "ENGLISH"}, {"straße", "STRASSE"},
    };
    for (const auto &[id, label] : cases)
        EXPECT_EQ(OutputLanguageOption::builtinShortLabel(id), label) << id.toStdString();
    // Each stored shortLabel must equal the derived one, keeping the catalogue and the function
    // from drifting apart.
    for (const auto &option : builtIn())
        EXPECT_EQ(OutputLanguageOption::builtinShortLabel(option.id), option.shortLabel);
}

TEST(LocaleInfo, ParsesIdentifiers)
{
    struct Case {
        QString identifier;
        LocaleInfo expected;
    };
    // Both '_' and '-' separate the parts, an encoding suffix after '.' is dropped, a numeric
    // region such as "419" is kept, and empty input gives three empty parts.
    const std::vector<Case> cases = {
        {"zh_Hant_HK", {"zh", "Hant", "HK"}},
        {"zh-Hant", {"zh", "Hant", ""}},
        {"ms_MY", {"ms", "", "MY"}},
        {"en_US.UTF-8", {"en", "", "US"}},
        {"es_419", {"es", "", "419"}},
        {"", {"", "", ""}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LocaleInfo::fromIdentifier(c.identifier), c.expected) << c.identifier.toStdString();
    }
    // identifier() joins the parts back with underscores.
    EXPECT_EQ(LocaleInfo::fromIdentifier("zh_Hant_HK").identifier(), "zh_Hant_HK");
    // QLocale supplies the script for zh_TW even though the name has none, and fromLocale keeps
    // it.
    EXPECT_EQ(LocaleInfo::fromLocale(QLocale("zh_TW")), (LocaleInfo{"zh", "Hant", "TW"}));
}

TEST(OutputLanguageJson, OptionalTextsMayBeAbsentOrNullAndUnknownKeysAreIgnored)
{
    // The fixture has no targetLanguage key, and a missing optional text decodes as an empty
    // optional.
    const auto option = OutputLanguageOption::fromJson(parseObject(autoOptionJson));
    ASSERT_TRUE(option);
    EXPECT_EQ(option->kind, OutputLanguageKind::auto_);
    EXPECT_FALSE(option->targetLanguage);

    // Explicit nulls decode like absent keys, and encoding omits the key rather than writing null.
    QJsonObject withNulls = parseObject(autoOptionJson);
    withNulls["targetLanguage"] = QJsonValue::Null;
    withNulls["requirements"] = QJsonValue::Null;
    const auto fromNulls = OutputLanguageOption::fromJson(withNulls);
    ASSERT_TRUE(fromNulls);
    EXPECT_FALSE(fromNulls->requirements);
    EXPECT_FALSE(fromNulls->toJson().contains("targetLanguage"));
}

TEST(OutputLanguageJson, ABadOptionFailsTheWholeConfiguration)
{
    // Wraps one changed option in a minimal configuration. The untouched variant must decode, so
    // each failure below comes from its single change alone.
    const auto mutate = [](const std::function<void(QJsonObject &)> &change) {
        QJsonObject option = parseObject(autoOptionJson);
        change(option);
        return QJsonObject{{"version", "v"},
                           {"languages", QJsonArray{option}},
                           {"userPreferences", QJsonObject{{"preferredOutputLanguages", QJsonArray{}}}}};
    };
    ASSERT_TRUE(OutputLanguageConfiguration::fromJson(mutate([](QJsonObject &) {})));

    // Covers a missing required key, an unknown kind, a non-integral or textual order, mistyped
    // name and alias elements, an engine map without "classic", and a mistyped optional field. One
    // bad option fails the whole configuration rather than being skipped.
    const std::vector<std::pair<const char *, std::function<void(QJsonObject &)>>> breakages = {
        {"missing aliases", [](QJsonObject &o) { o.remove("aliases"); }},
        {"unknown kind", [](QJsonObject &o) { o["kind"] = "dialect"; }},
        {"fractional order", [](QJsonObject &o) { o["defaultOrder"] = 1.5; }},
        {"order as text", [](QJsonObject &o) { o["defaultOrder"] = "10"; }},
        {"non-text name", [](QJsonObject &o) { o["displayName"] = QJsonObject{{"en", 1}}; }},
        {"non-text alias", [](QJsonObject &o) { o["aliases"] = QJsonArray{1}; }},
        {"engines missing classic", [](QJsonObject &o) { o["supportedEngines"] = QJsonObject{{"dira", true}}; }},
        {"target language as number", [](QJsonObject &o) { o["targetLanguage"] = 3; }},
    };
    for (const auto &[name, change] : breakages)
        EXPECT_FALSE(OutputLanguageConfiguration::fromJson(mutate(change))) << name;

    // A configuration without userPreferences is rejected, as are text that is not JSON and a
    // top-level array.
    EXPECT_FALSE(OutputLanguageConfiguration::fromJsonData("{\"version\":\"v\",\"languages\":[]}"));
    EXPECT_FALSE(OutputLanguageConfiguration::fromJsonData("not json"));
    EXPECT_FALSE(OutputLanguageConfiguration::fromJsonData("[]"));
}

TEST(BuiltInCatalogue, MatchesTheGoldenFileAndRoundTripsThroughJson)
{
    // VELMO_TEST_DATA_DIR is a string macro supplied by the build; the golden file is a JSON array
    // of options in catalogue order.
    QFile file(QStringLiteral(VELMO_TEST_DATA_DIR "/builtin_output_languages.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray golden = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(golden.size(), 18);
    ASSERT_EQ(builtIn().size(), 18);
    // For each index, the golden entry must decode to the catalogue entry, and the catalogue entry
    // must encode to exactly the golden object, in both directions.
    for (qsizetype i = 0; i < golden.size(); ++i) {
        const auto decoded = OutputLanguageOption::fromJson(golden[i]);
        ASSERT_TRUE(decoded) << i;
        EXPECT_EQ(*decoded, builtIn()[i]) << builtIn()[i].id.toStdString();
        EXPECT_EQ(builtIn()[i].toJson(), golden[i].toObject()) << builtIn()[i].id.toStdString();
        EXPECT_EQ(builtIn()[i].defaultOrder, i * 10);
    }
    // autoOption() must be the same value as the catalogue's first entry.
    EXPECT_EQ(OutputLanguageOption::autoOption(), builtIn().front());

    // The whole configuration, catalogue plus preferences, must survive encoding to bytes and
    // decoding back unchanged.
    const OutputLanguageConfiguration configuration{"2026-05-14-a", builtIn(), {{"auto", "en"}, "auto"}};
    EXPECT_EQ(OutputLanguageConfiguration::fromJsonData(configuration.toJsonData()), configuration);
}
