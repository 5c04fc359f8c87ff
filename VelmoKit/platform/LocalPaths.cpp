#include "platform/LocalPaths.h"

#include <QUrl>

namespace Velmo {

namespace {

const QChar slash(u'/');

// Quotes as typeset (“…”, „…“, «…», ‘…’, ‹…›): titles quote names with them as often as
// with ASCII quotes, and some languages open with what others close with.
const QString typographicQuotes = QStringLiteral("\u201C\u201D\u201E\u00AB\u00BB\u2018\u2019\u201A\u2039\u203A");

// What ends a file address's base name or a web address.
bool endsAWord(QChar c)
{
    static const QString closing = QStringLiteral(")]}>\"'`,;|") + typographicQuotes;
    return c.isSpace() || closing.contains(c);
}

// Whether `closing` closes what `opening` opened: brackets, and quotes as typed and as typeset
// („…“ and »…« too).
bool closes(QChar opening, QChar closing)
{
    static const QString pairs = QStringLiteral("()[]{}<>\"\"''``\u201C\u201D\u201E\u201C\u00AB\u00BB\u00BB\u00AB"
                                                "\u2018\u2019\u201A\u2019\u2039\u203A\u203A\u2039");
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == opening && pairs[i + 1] == closing)
            return true;
    }
    return false;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// Whether a path may start at `at`: not in the middle of a word, a relative path, an
// address or a figure ("+/-", "50%/50%"); a run of three or more dots is an ellipsis, one
// or two make "./" or "../".
bool mayStartAPath(const QString &text, qsizetype at)
{
    if (at == 0)
        return true;
    const QChar before = text[at - 1];
    if (isWordCharacter(before) || before == slash || before == u'+' || before == u'%')
        return false;
    if (before != u'.')
        return true;
    qsizetype dots = 0;
    while (at - dots > 0 && text[at - dots - 1] == u'.')
        ++dots;
    return dots >= 3;
}

// "scheme:" of an address ("https:", "file:") starting at `at`; its length up to the "//"
// that follows, or 0 when none starts here.
qsizetype schemeAt(const QString &text, qsizetype at)
{
    if (at > 0 && isWordCharacter(text[at - 1]))
        return 0;
    if (at >= text.size() || !text[at].isLetter() || text[at].unicode() > 127)
        return 0;
    qsizetype next = at + 1;
    while (next < text.size() && text[next].unicode() < 128
           && (text[next].isLetterOrNumber() || text[next] == u'+' || text[next] == u'-' || text[next] == u'.'))
        ++next;
    if (!QStringView(text).mid(next).startsWith(QLatin1String("://")))
        return 0;
    // "Editor-file:///home/...": the file address starts after the dash.
    const QStringView scheme = QStringView(text).mid(at, next - at);
    if (scheme.size() > 4 && scheme.endsWith(QLatin1String("file"), Qt::CaseInsensitive)
        && !scheme[scheme.size() - 5].isLetterOrNumber())
        return 0;
    return next + 1 - at;
}

bool isFileScheme(const QString &text, qsizetype at, qsizetype scheme)
{
    return QStringView(text).mid(at, scheme).compare(QLatin1String("file:"), Qt::CaseInsensitive) == 0;
}

// The end of the web address starting at `at`: its path is no path on this machine. It
// ends where a word ends, or at a typographic mark ("—", "«") an address would escape.
qsizetype webAddressEnd(const QString &text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && !endsAWord(text[end])
           && (text[end].unicode() < 128 || text[end].isLetterOrNumber() || text[end].isMark()))
        ++end;
    return end;
}

// The slash that ends "~/" or "~user/" (a home folder, the user's own or another's)
// starting at `at`; -1 when none starts here.
qsizetype homeSlashAt(const QString &text, qsizetype at)
{
    if (text[at] != u'~')
        return -1;
    // A user name as Debian's adduser allows it: letters, digits, "_", "-", ".", and a
    // final "$" for machine accounts.
    qsizetype next = at + 1;
    static const QString punctuation = QStringLiteral("_-.");
    while (next < text.size() && (text[next].isLetterOrNumber() || punctuation.contains(text[next])))
        ++next;
    if (next > at + 1 && next < text.size() && text[next] == u'$')
        ++next;
    return next < text.size() && text[next] == slash ? next : -1;
}

// The first slash of the local path starting at `at` (for a file address, the second
// slash of its "//"); -1 when none starts here.
qsizetype pathSlashAt(const QString &text, qsizetype at)
{
    // A file address starts wherever a scheme may ("x.file:///...").
    if (const qsizetype scheme = schemeAt(text, at); scheme > 0)
        return isFileScheme(text, at, scheme) ? at + scheme + 1 : -1;
    if (!mayStartAPath(text, at))
        return -1;
    if (const qsizetype home = homeSlashAt(text, at); home >= 0)
        return home;
    // "//" opens no local path (a web address without its scheme), nor does a lone slash.
    const qsizetype next = at + 1;
    if (text[at] == slash && next < text.size() && text[next] != slash && !text[next].isSpace())
        return at;
    return -1;
}

bool separatesPaths(QChar c)
{
    return c.isSpace() || c == u',' || c == u';';
}

bool breaksALine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == QChar(0x85)
        || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Whether the text between the path's slash `from` and the next slash `to` shows the text
// moving on: a line break, or another path or address opening there.
bool movesOnBetween(const QString &text, qsizetype from, qsizetype to)
{
    for (qsizetype at = from + 1; at < to; ++at) {
        if (breaksALine(text[at]))
            return true;
        // An address, after anything ("a.txt—https://..."), or a path after a separator.
        const qsizetype scheme = schemeAt(text, at);
        if (scheme > 0 && at + scheme == to)
            return true;
        const bool afterASeparator = at > from + 1 && separatesPaths(text[at - 1]);
        if (afterASeparator && homeSlashAt(text, at) == to)
            return true;
    }
    return to > from + 1 && separatesPaths(text[to - 1]);
}

// The last slash of the path whose first slash is `first`.
qsizetype lastSlashOfPath(const QString &text, qsizetype first, qsizetype *previous)
{
    qsizetype last = first;
    *previous = -1;
    for (qsizetype next = text.indexOf(slash, last + 1); next >= 0 && !movesOnBetween(text, last, next);
         next = text.indexOf(slash, last + 1)) {
        *previous = last;
        last = next;
    }
    return last;
}

} // namespace

QString withLocalPathsAsBaseNames(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype scheme = schemeAt(text, at);
        if (scheme > 0 && !isFileScheme(text, at, scheme) && mayStartAPath(text, at)) {
            const qsizetype end = webAddressEnd(text, at);
            result.append(QStringView(text).mid(at, end - at));
            at = end;
            continue;
        }
        const qsizetype first = pathSlashAt(text, at);
        if (first < 0) {
            result.append(text[at++]);
            continue;
        }
        qsizetype previous = -1;
        const qsizetype last = lastSlashOfPath(text, first, &previous);
        const bool fileAddress = text[at] != slash && text[at] != u'~';
        qsizetype nameStart = last + 1;
        qsizetype nameEnd = nameStart;
        qsizetype end = nameStart;
        if (nameStart == text.size() || (at > 0 && closes(text[at - 1], text[nameStart]))) {
            // A folder written with its final slash ("~/src/velmo/", "(~/Documents/)"):
            // its name; "~" and "/" for the home folder and the root themselves. Elsewhere
            // what follows the slash is a file's name, whatever it starts with
            // (" notes.txt", "“Draft”.odt").
            if (previous < 0) {
                if (!fileAddress)
                    result.append(QStringView(text).mid(at, text[at] == u'~' ? first - at : 1));
                at = nameStart;
                continue;
            }
            nameStart = previous + 1;
            nameEnd = last;
            end = last + 1;
        } else if (fileAddress) {
            while (nameEnd < text.size() && !endsAWord(text[nameEnd]))
                ++nameEnd;
            end = nameEnd;
        }
        const QStringView name = QStringView(text).mid(nameStart, nameEnd - nameStart);
        result.append(fileAddress ? QUrl::fromPercentEncoding(name.toUtf8()) : name.toString());
        at = end;
    }
    return result;
}

} // namespace Velmo
