/*
 * Derives the avatar letter with QTextBoundaryFinder. A value that is only white space counts as
 * absent, so the e-mail is tried next.
 */
#include "onboarding/AvatarInitial.h"

#include <QTextBoundaryFinder>

namespace Velmo {

namespace {

std::optional<QString> firstGrapheme(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    // When no boundary past zero is found, one code unit is taken so that a non-empty string still
    // yields a letter.
    return trimmed.left(end > 0 ? end : 1);
}

} // namespace

QString avatarInitial(const std::optional<QString> &displayName, const std::optional<QString> &email)
{
    if (const std::optional<QString> letter = firstGrapheme(displayName))
        return letter->toUpper();
    if (const std::optional<QString> letter = firstGrapheme(email))
        return letter->toUpper();
    return QStringLiteral("?");
}

} // namespace Velmo
