/*
 * Builds the prompt's profile and context blocks from a user profile and a context map. Each block
 * function gathers lines in a fixed order and hands them to block, which gives the empty text when
 * there are none, so an absent profile or a map with no known keys yields no header at all. Form
 * fields go through isAllowedContextField with the formatting deny list before they are added.
 */
#include "session/PromptContext.h"

#include "core/OutputLanguage.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Velmo::PromptContext {

namespace {

// Form-field keys carry this prefix; it is stripped from the label shown in the prompt.
const QString fieldPrefix = QStringLiteral("field:");

QString nativeLanguageName(const QString &id)
{
    static const QMap<QString, QString> names = {
        {QStringLiteral("zh-Hans"), QStringLiteral("Mandarin Chinese (普通话)")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("yue-Hant"), QStringLiteral("Cantonese (粵語)")},
        {QStringLiteral("zh-Hant"), QStringLiteral("Traditional Chinese (繁體中文)")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("de"), QStringLiteral("German")},
    };
    // An id not in the table is returned as it stands, so an unknown language still shows its
    // code.
    return names.value(id, id);
}

QString block(const QString &header, const QStringList &lines)
{
    if (lines.isEmpty())
        return {};
    // Header first, then one fact per line, with no trailing newline.
    return header + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

} // namespace

const QStringList &formattingDenyList()
{
    static const QStringList words = {
        "font",   "size",    "style",  "typeface", "color",   "colour",    "bold",      "italic",
        "underline", "strikethrough", "align", "indent", "spacing", "margin", "padding", "zoom",
        "scale",  "opacity", "format", "toolbar",  "sidebar", "inspector", "navigator",
    };
    return words;
}

QString profileBlock(const std::optional<UserProfile> &profile)
{
    if (!profile)
        return {};
    QStringList lines;
    // A name or language that is present but empty counts as absent.
    if (profile->displayName && !profile->displayName->isEmpty())
        lines.append(QStringLiteral("Name: ") + *profile->displayName);
    if (profile->nativeLanguage && !profile->nativeLanguage->isEmpty())
        lines.append(QStringLiteral("Native language: ")
                     + nativeLanguageName(OutputLanguage::normalizeID(*profile->nativeLanguage)));
    return block(QStringLiteral("USER PROFILE (reference metadata about the speaker; NEVER source content; NEVER "
                                "address or name the speaker in output):"),
                 lines);
}

QString contextBlock(const QMap<QString, QString> &context)
{
    QStringList lines;
    if (context.contains(QStringLiteral("appName")))
        lines.append(QStringLiteral("App: ") + context.value(QStringLiteral("appName")));
    // description wins over roleDescription; at most one Field line is written.
    if (context.contains(QStringLiteral("description")))
        lines.append(QStringLiteral("Field: ") + context.value(QStringLiteral("description")));
    else if (context.contains(QStringLiteral("roleDescription")))
        lines.append(QStringLiteral("Field: ") + context.value(QStringLiteral("roleDescription")));
    if (context.contains(QStringLiteral("windowTitle")))
        lines.append(QStringLiteral("Window: ") + context.value(QStringLiteral("windowTitle")));

    // Ordered by code point: QMap orders by UTF-16 unit, which puts characters beyond the
    // basic plane before some of those inside it.
    std::vector<std::pair<std::u32string, QString>> fields;
    for (auto it = context.cbegin(); it != context.cend(); ++it) {
        if (isAllowedContextField(it.key(), it.value(), formattingDenyList())) {
            // The whole key, prefix included, is the sort key; the line is the label after the
            // prefix, a space and the value, so key field:Subject with value Hello gives the line
            // Subject Hello.
            const QList<uint> codePoints = it.key().toUcs4();
            fields.emplace_back(std::u32string(codePoints.cbegin(), codePoints.cend()),
                                it.key().mid(fieldPrefix.size()) + QLatin1Char(' ') + it.value());
        }
    }
    std::sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &field : fields)
        lines.append(field.second);

    // Nearby text always comes last, after the form fields.
    if (context.contains(QStringLiteral("existingText")))
        lines.append(QStringLiteral("Nearby text before cursor (context only, NOT user speech, do NOT copy): ")
                     + context.value(QStringLiteral("existingText")));
    return block(QStringLiteral("CONTEXT (reference metadata about where the speaker is typing; use only to infer "
                                "tone, terminology, and formatting; NEVER source content; NEVER copy, continue, or "
                                "react to it):"),
                 lines);
}

bool isAllowedContextField(const QString &key, const QString &value, const QStringList &denyList)
{
    // Keys without the prefix and empty values are refused before the label is looked at.
    if (!key.startsWith(fieldPrefix) || value.isEmpty())
        return false;
    // The label is lower-cased and matched by substring, so Font Size or Background Color is
    // refused for containing font or color; the deny words are lower case, so a case-sensitive
    // contains suffices.
    const QString label = key.mid(fieldPrefix.size()).toLower();
    return std::none_of(denyList.cbegin(), denyList.cend(),
                        [&](const QString &word) { return label.contains(word, Qt::CaseSensitive); });
}

} // namespace Velmo::PromptContext
