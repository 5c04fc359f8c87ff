// A catalogue as long as the one the backend serves (42 languages, taller than any list
// that shows them): the built-in languages, then twenty-five more named in English only.
#pragma once

#include "core/OutputLanguageConfiguration.h"

namespace Velmo::Testing {

inline OutputLanguageList longLanguageCatalogue()
{
    static const std::pair<const char *, const char *> more[] = {
        {"nl", "Dutch"},     {"pl", "Polish"},   {"tr", "Turkish"},   {"sv", "Swedish"},    {"nb", "Norwegian"},
        {"da", "Danish"},    {"fi", "Finnish"},  {"is", "Icelandic"}, {"cs", "Czech"},      {"sk", "Slovak"},
        {"hu", "Hungarian"}, {"ro", "Romanian"}, {"bg", "Bulgarian"}, {"el", "Greek"},      {"uk", "Ukrainian"},
        {"he", "Hebrew"},    {"fa", "Persian"},  {"ms", "Malay"},     {"fil", "Filipino"},  {"bn", "Bengali"},
        {"ur", "Urdu"},      {"ta", "Tamil"},    {"sw", "Swahili"},   {"hr", "Croatian"},   {"sr", "Serbian"},
    };
    OutputLanguageList languages = OutputLanguageConfiguration::builtInLanguages();
    qint64 order = 1000;
    for (const auto &[id, name] : more) {
        OutputLanguageOption option;
        option.id = QString::fromLatin1(id);
        option.displayName = {{QStringLiteral("en"), QString::fromLatin1(name)}};
        option.shortLabel = option.id.toUpper();
        option.targetLanguage = QString::fromLatin1(name);
        option.defaultOrder = order += 10;
        option.supportedEngines = {.dira = true, .classic = true};
        languages << option;
    }
    return languages;
}

} // namespace Velmo::Testing
