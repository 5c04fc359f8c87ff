#include "platform/LocalPaths.h"

#include <QUrl>

namespace Velmo {

namespace {

bool endsAPath(QChar c)
{
    static const QString closing = QStringLiteral(")]}>\"'`,;|");
    return c.isSpace() || closing.contains(c);
}

// What may come right before a path: it is not the middle of a word or of a web address.
bool mayPrecedeAPath(const QString &text, qsizetype at)
{
    if (at == 0)
        return true;
    static const QString openers = QStringLiteral("([{<\"'`=:,*");
    const QChar before = text[at - 1];
    return before.isSpace() || openers.contains(before);
}

const QLatin1String fileScheme("file://");

// The length of the path's opening ("file://", "~/", "/"), or 0 when none starts here.
qsizetype pathOpeningAt(const QString &text, qsizetype at)
{
    if (!mayPrecedeAPath(text, at))
        return 0;
    if (QStringView(text).mid(at).startsWith(fileScheme, Qt::CaseInsensitive))
        return fileScheme.size();
    if (QStringView(text).mid(at).startsWith(QLatin1String("~/")))
        return 2;
    // "//" opens no local path (a web address without its scheme), nor does a lone slash.
    const qsizetype next = at + 1;
    if (text[at] == QLatin1Char('/') && next < text.size() && text[next] != QLatin1Char('/') && !endsAPath(text[next]))
        return 1;
    return 0;
}

qsizetype wordEnd(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && !endsAPath(text[end]))
        ++end;
    return end;
}

// The end of the path that starts at `at`: its first word, and each following word (after
// spaces) that holds a slash but starts no path or address of its own.
qsizetype pathEnd(const QString &text, qsizetype at)
{
    qsizetype end = wordEnd(text, at);
    for (;;) {
        qsizetype next = end;
        while (next < text.size() && text[next] == QLatin1Char(' '))
            ++next;
        if (next == end || next == text.size())
            return end;
        const qsizetype nextEnd = wordEnd(text, next);
        const QStringView word = QStringView(text).mid(next, nextEnd - next);
        const bool continues = word.contains(QLatin1Char('/')) && !word.startsWith(QLatin1Char('/'))
            && !word.startsWith(QLatin1Char('~')) && !word.contains(QLatin1String("://"));
        if (!continues)
            return end;
        end = nextEnd;
    }
}

// The last name in `path` ("~" for the home folder itself).
QString baseName(QStringView path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

} // namespace

QString withLocalPathsAsBaseNames(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype opening = pathOpeningAt(text, at);
        if (opening == 0) {
            result.append(text[at++]);
            continue;
        }
        qsizetype end = pathEnd(text, at);
        // A sentence's full stop or a colon after the path is not part of it.
        static const QString trailing = QStringLiteral(".:!?");
        while (end > at + opening && trailing.contains(text[end - 1]))
            --end;
        const QStringView path = QStringView(text).mid(at, end - at);
        if (opening == fileScheme.size())
            result.append(QUrl::fromPercentEncoding(baseName(path.mid(opening)).toUtf8()));
        else
            result.append(baseName(path));
        at = end;
    }
    return result;
}

} // namespace Velmo
