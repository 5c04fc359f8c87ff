#include "platform/LocalPaths.h"

#include <QUrl>

#include <algorithm>

namespace Velmo {

namespace {

// Quotes as typeset (“…”, „…“, «…», ‘…’, ‹…›): titles quote names with them as often as
// with ASCII quotes, and some languages open with what others close with.
const QString typographicQuotes = QStringLiteral("\u201C\u201D\u201E\u00AB\u00BB\u2018\u2019\u201A\u2039\u203A");

bool endsAPath(QChar c)
{
    static const QString closing = QStringLiteral(")]}>\"'`,;|") + typographicQuotes;
    return c.isSpace() || closing.contains(c);
}

// What may come right before a path: it is not the middle of a word or of a web address.
bool mayPrecedeAPath(const QString &text, qsizetype at)
{
    if (at == 0)
        return true;
    static const QString openers = QStringLiteral("([{<\"'`=:,;*") + typographicQuotes;
    const QChar before = text[at - 1];
    return before.isSpace() || openers.contains(before);
}

// "~/" or "~user/": a home folder, the user's own or another's; 0 when none starts here.
qsizetype homeOpeningAt(const QString &text, qsizetype at)
{
    if (text[at] != QLatin1Char('~'))
        return 0;
    // A user name as Debian's adduser allows it: letters, digits, "_", "-", ".", and a
    // final "$" for machine accounts.
    qsizetype next = at + 1;
    while (next < text.size()
           && (text[next].isLetterOrNumber() || QStringLiteral("_-.").contains(text[next])))
        ++next;
    if (next > at + 1 && next < text.size() && text[next] == QLatin1Char('$'))
        ++next;
    return next < text.size() && text[next] == QLatin1Char('/') ? next + 1 - at : 0;
}

const QLatin1String fileScheme("file://");

// The length of the path's opening ("file://", "~/", "/"), or 0 when none starts here.
qsizetype pathOpeningAt(const QString &text, qsizetype at)
{
    if (!mayPrecedeAPath(text, at))
        return 0;
    if (QStringView(text).mid(at).startsWith(fileScheme, Qt::CaseInsensitive))
        return fileScheme.size();
    if (const qsizetype home = homeOpeningAt(text, at))
        return home;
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

// Whether the word can be part of a folder's name with spaces: it has a letter or digit (a
// lone "-" or "|" separates a title's parts) and starts no path or address of its own.
bool mayContinueAPath(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); })
        && !word.startsWith(QLatin1Char('/')) && !word.startsWith(QLatin1Char('~')) && !word.contains(QLatin1String("://"));
}

// The end of the path that starts at `at`: its first word, and the words after it (over
// single spaces) up to the last one that holds a slash, for a folder's name may have spaces
// ("/home/ana/Secret Project X/notes.txt"). A sentence's end stops it.
qsizetype pathEnd(const QString &text, qsizetype at)
{
    static const QString sentenceEnds = QStringLiteral(".!?");
    qsizetype end = wordEnd(text, at);
    qsizetype scanned = end;
    while (scanned < text.size() && text[scanned] == QLatin1Char(' ') && !sentenceEnds.contains(text[scanned - 1])) {
        const qsizetype next = scanned + 1;
        if (next == text.size() || text[next] == QLatin1Char(' '))
            break;
        const qsizetype nextEnd = wordEnd(text, next);
        const QStringView word = QStringView(text).mid(next, nextEnd - next);
        if (!mayContinueAPath(word))
            break;
        scanned = nextEnd;
        if (word.contains(QLatin1Char('/')))
            end = scanned;
    }
    return end;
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
