/*
 * Canonicalises output-language identifiers through a fixed table of language words and aliases,
 * decodes them from JSON, and orders identifier text by Unicode code point.
 */
#include "core/OutputLanguage.h"

#include <QHash>

#include <algorithm>

namespace Velmo {

namespace {

const QHash<QString, QString> &normalizationTable()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("english"), QStringLiteral("en")},
        {QStringLiteral("mandarin"), QStringLiteral("zh-Hans")},
        {QStringLiteral("traditional-chinese"), QStringLiteral("zh-Hant")},
        {QStringLiteral("traditional_mandarin"), QStringLiteral("zh-Hant")},
        {QStringLiteral("cantonese"), QStringLiteral("yue-Hant")},
        {QStringLiteral("yue"), QStringLiteral("yue-Hant")},
        {QStringLiteral("zh-yue"), QStringLiteral("yue-Hant")},
        {QStringLiteral("japanese"), QStringLiteral("ja")},
        {QStringLiteral("korean"), QStringLiteral("ko")},
        {QStringLiteral("spanish"), QStringLiteral("es")},
        {QStringLiteral("french"), QStringLiteral("fr")},
        {QStringLiteral("german"), QStringLiteral("de")},
        {QStringLiteral("italian"), QStringLiteral("it")},
        {QStringLiteral("portuguese"), QStringLiteral("pt-BR")},
        {QStringLiteral("pt"), QStringLiteral("pt-BR")},
        {QStringLiteral("russian"), QStringLiteral("ru")},
        {QStringLiteral("arabic"), QStringLiteral("ar")},
        {QStringLiteral("hindi"), QStringLiteral("hi")},
        {QStringLiteral("thai"), QStringLiteral("th")},
        {QStringLiteral("vietnamese"), QStringLiteral("vi")},
        {QStringLiteral("indonesian"), QStringLiteral("id")},
    };
    return table;
}

} // namespace

QString OutputLanguage::normalizeID(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("auto");
    // The lookup is exact on the trimmed text and case-sensitive: "english" gives "en" but
    // "English" comes back unchanged, and "pt" widens to "pt-BR".
    return normalizationTable().value(trimmed, trimmed);
}

OutputLanguage OutputLanguage::auto_()
{
    // The table has no "auto" key, so this always gives "auto".
    return {normalizeID(QStringLiteral("auto"))};
}

std::optional<OutputLanguage> OutputLanguage::fromJson(const QJsonValue &value)
{
    // An empty JSON string decodes to "auto", not to none.
    if (!value.isString())
        return std::nullopt;
    return OutputLanguage{normalizeID(value.toString())};
}

int compareByCodePoint(const QString &a, const QString &b)
{
    // toUcs4 joins surrogate pairs, so a character beyond the BMP compares as one code point above
    // U+FFFF.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    // When one text is a prefix of the other the shorter sorts first: "en" against "en-GB" gives
    // -1.
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

} // namespace Velmo
