// A locale as the language rules see it: language code, script code and region code,
// each possibly missing ("zh_Hant_HK", "ms_MY", "zh_Hant"). QLocale's name() drops the
// script and always invents a region, so the rules take this small value instead.
#pragma once

#include <QLocale>
#include <QString>

namespace Velmo {

struct LocaleInfo {
    QString languageCode; // "zh", "pt"; empty when unknown
    QString scriptCode;   // "Hant", "Hans"; empty when none
    QString regionCode;   // "HK", "TW"; empty when none

    // Parses "zh_Hant_HK", "zh-Hant", "en_US", "en_US.UTF-8", "de_DE@euro".
    static LocaleInfo fromIdentifier(const QString &identifier);
    // A QLocale keeps the script Qt resolved for it ("zh_TW" gives Hant).
    static LocaleInfo fromLocale(const QLocale &locale);
    // The interface locale of the running application.
    static LocaleInfo current();

    // "zh_Hant_HK": the present parts joined with "_".
    QString identifier() const;

    bool operator==(const LocaleInfo &) const = default;
};

} // namespace Velmo
