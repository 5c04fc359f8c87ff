/*
 * Turns drawn text into what a screen reader says: Markdown is flattened through QTextDocument,
 * whitespace is trimmed, and text made only of symbols is dropped; a keycap's name prefers its
 * drawn label when that label has words.
 */
#include "ui/kit/SpokenText.h"

#include <QTextDocument>

#include <algorithm>

namespace Velmo {

namespace {

// True once any character is a letter or digit; an empty string has none, so it counts as
// wordless.
bool hasWords(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

QString spokenText(const QString &text, bool markdown)
{
    QString plain = text;
    if (markdown) {
        QTextDocument document;
        document.setMarkdown(text);
        plain = document.toPlainText();
    }
    plain = plain.trimmed();
    return hasWords(plain) ? plain : QString();
}

QString keycapSpokenName(const QString &label, const QString &caption, const QString &cornerLabel)
{
    // A label with no letter, such as ⇧, yields to the caption: caption "shift" with corner "R"
    // gives "Right Shift".
    QString name = hasWords(label) ? label : caption;
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    // The "R" in a keycap's corner marks the right-hand one of a pair.
    if (cornerLabel == QLatin1String("R") && !name.isEmpty())
        return QStringLiteral("Right %1").arg(name);
    return name;
}

} // namespace Velmo
