/*
 * Parses locale identifiers and QLocale values into language, script and region codes, and joins
 * them back; the parser keeps a part only when its shape fits the slot it is tried for.
 */
#include "core/LocaleInfo.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace Velmo {

namespace {

bool isLetters(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
}

bool isDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

} // namespace

LocaleInfo LocaleInfo::fromIdentifier(const QString &identifier)
{
    // POSIX-style suffixes ("en_US.UTF-8", "de_DE@euro") name no part of the locale.
    QString text = identifier.trimmed();
    // With no '.' or '@', indexOf gives -1 and left(-1) keeps the whole string.
    text = text.left(text.indexOf(QRegularExpression(QStringLiteral("[.@]"))));
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);

    LocaleInfo info;
    int index = 0;
    // Each slot is tried in order and only a match advances index, so a part that is not a
    // language can still become the script or region: "419" alone gives region 419 and no
    // language.
    if (index < parts.size() && isLetters(parts[index]) && parts[index].size() >= 2 && parts[index].size() <= 8)
        info.languageCode = parts[index++].toLower();
    if (index < parts.size() && parts[index].size() == 4 && isLetters(parts[index])) {
        const QString script = parts[index++];
        info.scriptCode = script.left(1).toUpper() + script.mid(1).toLower();
    }
    // Only the part right after language and script is looked at; a region that is neither two
    // letters nor three digits is dropped, as is anything after it.
    if (index < parts.size()) {
        const QString region = parts[index];
        if ((region.size() == 2 && isLetters(region)) || (region.size() == 3 && isDigits(region)))
            info.regionCode = region.toUpper();
    }
    return info;
}

LocaleInfo LocaleInfo::fromLocale(const QLocale &locale)
{
    LocaleInfo info;
    if (locale.language() != QLocale::AnyLanguage && locale.language() != QLocale::C)
        info.languageCode = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript)
        info.scriptCode = QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        info.regionCode = QLocale::territoryToCode(locale.territory());
    return info;
}

LocaleInfo LocaleInfo::current()
{
    return fromLocale(QLocale());
}

QString LocaleInfo::identifier() const
{
    QStringList parts;
    for (const QString *part : {&languageCode, &scriptCode, &regionCode})
        if (!part->isEmpty())
            parts << *part;
    return parts.join(QLatin1Char('_'));
}

} // namespace Velmo
