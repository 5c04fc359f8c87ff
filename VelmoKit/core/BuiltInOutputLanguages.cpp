// The output-language catalogue shipped with the app, used until the backend's catalogue
// arrives. targetLanguage and requirements reach the writing model word for word.
#include "core/OutputLanguageConfiguration.h"

namespace Velmo {

namespace {

struct Names {
    const char *en;
    const char *zhHans;
    const char *zhHant;
    const char *ja;
};

// Builds one enabled, unlocked language row that both engines support; `order` becomes
// defaultOrder and the names become displayName. A null targetLanguage or requirements leaves that
// field as the option type sets it by default, and only the Auto row passes nulls. For example,
// the Arabic row is built with order 130 and direction "rtl"; it is the only right-to-left row in
// the list.
OutputLanguageOption row(qint64 order, const char *id, const char *shortLabel, const char *targetLanguage,
                         const char *requirements, const char *direction, QStringList aliases, QStringList legacyIds,
                         Names names)
{
    OutputLanguageOption option;
    option.id = QString::fromUtf8(id);
    option.kind = OutputLanguageKind::language;
    option.enabled = true;
    option.locked = false;
    option.displayName = {
        {QStringLiteral("en"), QString::fromUtf8(names.en)},
        {QStringLiteral("zh-Hans"), QString::fromUtf8(names.zhHans)},
        {QStringLiteral("zh-Hant"), QString::fromUtf8(names.zhHant)},
        {QStringLiteral("ja"), QString::fromUtf8(names.ja)},
    };
    option.shortLabel = QString::fromUtf8(shortLabel);
    // Only set when given, so Auto carries no target language or requirements for the writing
    // model.
    if (targetLanguage)
        option.targetLanguage = QString::fromUtf8(targetLanguage);
    if (requirements)
        option.requirements = QString::fromUtf8(requirements);
    option.direction = QString::fromUtf8(direction);
    option.defaultOrder = order;
    option.aliases = std::move(aliases);
    option.legacyIds = std::move(legacyIds);
    // Every built-in row is marked for both engines, so neither engine filters out any row of the
    // shipped catalogue.
    option.supportedEngines = {.dira = true, .classic = true};
    return option;
}

// Reuses row() for the shared fields, then changes the kind to auto_ and locks it. Order 0 places
// it ahead of every language row, whose orders start at 10. Its only legacy id is "auto", and it
// has no aliases.
OutputLanguageOption makeAutoOption()
{
    OutputLanguageOption option = row(0, "auto", "AUTO", nullptr, nullptr, "ltr", {}, {"auto"},
                                      {"Auto", "自动", "自動", "自動"});
    option.kind = OutputLanguageKind::auto_;
    option.locked = true;
    return option;
}

// Auto comes first, copied from autoOption(), then the languages in steps of 10 from 10 to 170.
// zh-Hans and zh-Hant send the same targetLanguage, "Mandarin Chinese", so only their requirements
// text tells the writing model which script to use. Aliases and legacy ids are passed through
// unchanged as the lists shown here.
OutputLanguageList makeBuiltInLanguages()
{
    return {
        OutputLanguageOption::autoOption(),
        row(10, "zh-Hans", "简中", "Mandarin Chinese", "Natural Mandarin Chinese, written in Simplified Chinese.", "ltr",
            {"mandarin", "chinese", "zh"}, {"mandarin"}, {"Mandarin Chinese", "普通话", "普通話", "中国語"}),
        row(20, "zh-Hant", "繁中", "Mandarin Chinese", "Natural Mandarin Chinese, written in Traditional Chinese.", "ltr",
            {"traditional-chinese", "traditional_mandarin"}, {}, {"Traditional Chinese", "繁体中文", "繁體中文", "繁体字中国語"}),
        row(30, "en", "EN", "English", "Natural modern English.", "ltr",
            {"english"}, {"english"}, {"English", "英语", "英語", "英語"}),
        row(40, "ja", "日", "Japanese", "Natural modern Japanese, normal Japanese orthography.", "ltr",
            {"japanese"}, {}, {"Japanese", "日语", "日語", "日本語"}),
        row(50, "yue-Hant", "粵", "Cantonese",
            "Written Cantonese, Traditional Chinese, natural Cantonese wording when appropriate.", "ltr",
            {"cantonese", "yue", "zh-yue"}, {"cantonese"}, {"Cantonese", "粤语", "粵語", "広東語"}),
        row(60, "ko", "한", "Korean", "Natural modern Korean, written in Hangul.", "ltr",
            {"korean"}, {}, {"Korean", "韩语", "韓語", "韓国語"}),
        row(70, "es", "ES", "Spanish", "Natural modern Spanish.", "ltr",
            {"spanish"}, {}, {"Spanish", "西班牙语", "西班牙語", "スペイン語"}),
        row(80, "fr", "FR", "French", "Natural modern French.", "ltr",
            {"french"}, {}, {"French", "法语", "法語", "フランス語"}),
        row(90, "de", "DE", "German", "Natural modern German.", "ltr",
            {"german"}, {}, {"German", "德语", "德語", "ドイツ語"}),
        row(100, "it", "IT", "Italian", "Natural modern Italian.", "ltr",
            {"italian"}, {}, {"Italian", "意大利语", "義大利語", "イタリア語"}),
        row(110, "pt-BR", "PT", "Brazilian Portuguese", "Natural modern Brazilian Portuguese.", "ltr",
            {"portuguese", "pt"}, {}, {"Portuguese", "葡萄牙语", "葡萄牙語", "ポルトガル語"}),
        row(120, "ru", "RU", "Russian", "Natural modern Russian, written in Cyrillic.", "ltr",
            {"russian"}, {}, {"Russian", "俄语", "俄語", "ロシア語"}),
        row(130, "ar", "AR", "Arabic", "Natural Modern Standard Arabic, Arabic script.", "rtl",
            {"arabic"}, {}, {"Arabic", "阿拉伯语", "阿拉伯語", "アラビア語"}),
        row(140, "hi", "हि", "Hindi", "Natural modern Hindi, Devanagari script.", "ltr",
            {"hindi"}, {}, {"Hindi", "印地语", "印地語", "ヒンディー語"}),
        row(150, "th", "TH", "Thai", "Natural modern Thai, Thai script.", "ltr",
            {"thai"}, {}, {"Thai", "泰语", "泰語", "タイ語"}),
        row(160, "vi", "VI", "Vietnamese", "Natural modern Vietnamese with diacritics.", "ltr",
            {"vietnamese"}, {}, {"Vietnamese", "越南语", "越南語", "ベトナム語"}),
        row(170, "id", "ID", "Indonesian", "Natural modern Indonesian.", "ltr",
            {"indonesian"}, {}, {"Indonesian", "印尼语", "印尼語", "インドネシア語"}),
    };
}

} // namespace

// Function-local statics: built once on first use, thread-safe, the list after the Auto row.
const OutputLanguageOption &OutputLanguageOption::autoOption()
{
    // makeBuiltInLanguages copies this object as its first entry, so the list's Auto row holds the
    // same values that autoOption() returns.
    static const OutputLanguageOption option = makeAutoOption();
    return option;
}

const OutputLanguageList &OutputLanguageConfiguration::builtInLanguages()
{
    // Callers get a reference to the static, which stays valid for the rest of the program.
    static const OutputLanguageList languages = makeBuiltInLanguages();
    return languages;
}

} // namespace Velmo
