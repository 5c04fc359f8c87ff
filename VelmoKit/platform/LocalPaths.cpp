#include "platform/LocalPaths.h"

#include <QUrl>

#include <optional>

namespace Velmo {

namespace {

const QChar slash(u'/');
const QChar backslash(u'\\');

// How a path is written, which says what parts its folders and how its name is read.
enum class PathKind {
    // "/...", "~/...", "~user/...": slashes part the folders.
    local,
    // A file's address here or on a server ("file:", "sftp:", "smb:"...): escaped, its first
    // part the server (with a user name, maybe), never a name.
    address,
    // "C:\...", "\\server\share\...": backslashes and slashes part the folders.
    windows,
};

struct PathStart {
    PathKind kind;
    // Its first separator; for an address, the second slash of its "//".
    qsizetype separator;
};

// Schemes of addresses that name a file or folder, here or on another machine, as file
// managers show them: the address says where the user keeps things and who they are there.
// Other addresses (web pages) name nothing on the user's machines and keep their paths.
const QLatin1String fileLocationSchemes[] = {
    QLatin1String("file"), QLatin1String("sftp"), QLatin1String("fish"), QLatin1String("smb"),
    QLatin1String("cifs"), QLatin1String("ftp"), QLatin1String("ftps"), QLatin1String("dav"),
    QLatin1String("davs"), QLatin1String("webdav"), QLatin1String("webdavs"), QLatin1String("nfs"),
    QLatin1String("afp"), QLatin1String("mtp"), QLatin1String("gphoto2"), QLatin1String("afc"),
    QLatin1String("admin"), QLatin1String("trash"), QLatin1String("google-drive"), QLatin1String("gdrive"),
    QLatin1String("ssh"), QLatin1String("scp"), QLatin1String("rsync"),
};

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

// Letters of the scripts written without spaces between words (Chinese, Japanese, Thai...),
// which run straight into a path ("打开/home/ana/x.png").
bool isWrittenWithoutSpaces(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return c.isLetter();
    default:
        return false;
    }
}

// Whether a word of such a script ends right before `at`.
bool followsAWordWrittenWithoutSpaces(const QString &text, qsizetype at)
{
    return at > 0 && isWrittenWithoutSpaces(text[at - 1]);
}

// Whether the slash at `at` opens a folder's name ("/home/..."), not a lone word after a
// slash ("日本/中国"): another slash follows before any white space.
bool opensAFolder(const QString &text, qsizetype at)
{
    for (qsizetype next = at + 1; next < text.size() && !text[next].isSpace(); ++next) {
        if (text[next] == slash)
            return next > at + 1;
    }
    return false;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

bool isSeparator(PathKind kind, QChar c)
{
    return c == slash || (kind == PathKind::windows && c == backslash);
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

// Whether `scheme` ends in a file location's scheme after a dash, a dot or another mark
// ("Viewer-file", "x.smb"): the address starts there.
bool endsInAFileLocationScheme(QStringView scheme)
{
    for (const QLatin1String &fileScheme : fileLocationSchemes) {
        if (scheme.size() > fileScheme.size() && scheme.endsWith(fileScheme, Qt::CaseInsensitive)
            && !scheme[scheme.size() - fileScheme.size() - 1].isLetterOrNumber())
            return true;
    }
    return false;
}

// "scheme:" of an address ("https:", "file:") starting at `at`; its length up to the "//"
// that follows, or 0 when none starts here.
qsizetype schemeAt(const QString &text, qsizetype at)
{
    if (at > 0 && isWordCharacter(text[at - 1]) && !followsAWordWrittenWithoutSpaces(text, at))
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
    if (endsInAFileLocationScheme(QStringView(text).mid(at, next - at)))
        return 0;
    return next + 1 - at;
}

bool namesAFileLocation(const QString &text, qsizetype at, qsizetype scheme)
{
    const QStringView name = QStringView(text).mid(at, scheme - 1);
    for (const QLatin1String &fileScheme : fileLocationSchemes) {
        if (name.compare(fileScheme, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The web address from `at` to `end` without the user name and password before its server
// ("https://ana:secret@host/x" gives "https://host/x"): they say who the user is there and
// let anyone in.
QString withoutCredentials(const QString &text, qsizetype at, qsizetype schemeLength, qsizetype end)
{
    const qsizetype server = at + schemeLength + 2;
    qsizetype serverEnd = server;
    while (serverEnd < end && text[serverEnd] != slash && text[serverEnd] != u'?' && text[serverEnd] != u'#')
        ++serverEnd;
    const qsizetype credentialsEnd = QStringView(text).mid(server, serverEnd - server).lastIndexOf(u'@');
    if (credentialsEnd < 0)
        return text.mid(at, end - at);
    return text.mid(at, server - at) + text.mid(server + credentialsEnd + 1, end - server - credentialsEnd - 1);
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

// Whether a folder's or file's name may start at `at` after a Windows path's separator.
bool startsAWindowsName(const QString &text, qsizetype at)
{
    return at < text.size() && !text[at].isSpace() && !isSeparator(PathKind::windows, text[at]);
}

// The separator after "C:" (or "c:/", as some programs write it) of a drive's path starting
// at `at`; -1 when none starts here.
qsizetype driveSeparatorAt(const QString &text, qsizetype at)
{
    if (at + 2 >= text.size() || text[at].unicode() > 127 || !text[at].isLetter() || text[at + 1] != u':'
        || !isSeparator(PathKind::windows, text[at + 2]) || !startsAWindowsName(text, at + 3))
        return -1;
    return at + 2;
}

// Whether "\\server\share" (a network share's path) starts at `at`.
bool startsANetworkShare(const QString &text, qsizetype at)
{
    if (at + 1 >= text.size() || text[at] != backslash || text[at + 1] != backslash)
        return false;
    qsizetype next = at + 2;
    while (next < text.size() && !endsAWord(text[next]) && !isSeparator(PathKind::windows, text[next]))
        ++next;
    return next > at + 2 && next < text.size() && text[next] == backslash && startsAWindowsName(text, next + 1);
}

// The local path or file address starting at `at`, if one does.
std::optional<PathStart> pathStartAt(const QString &text, qsizetype at)
{
    // A file address starts wherever a scheme may ("x.file:///...").
    if (const qsizetype scheme = schemeAt(text, at); scheme > 0) {
        if (!namesAFileLocation(text, at, scheme))
            return std::nullopt;
        return PathStart{PathKind::address, at + scheme + 1};
    }
    if (!mayStartAPath(text, at)) {
        // Right after such a word ("打开C:\Users\..."), any path but a lone word after a
        // slash ("日本/中国").
        if (!followsAWordWrittenWithoutSpaces(text, at))
            return std::nullopt;
        if (text[at] == slash && opensAFolder(text, at))
            return PathStart{PathKind::local, at};
        if (const qsizetype home = homeSlashAt(text, at); home >= 0)
            return PathStart{PathKind::local, home};
        if (const qsizetype drive = driveSeparatorAt(text, at); drive >= 0)
            return PathStart{PathKind::windows, drive};
        if (startsANetworkShare(text, at))
            return PathStart{PathKind::windows, at + 1};
        return std::nullopt;
    }
    if (const qsizetype home = homeSlashAt(text, at); home >= 0)
        return PathStart{PathKind::local, home};
    // "//" opens no local path (a web address without its scheme), nor does a lone slash.
    const qsizetype next = at + 1;
    if (text[at] == slash && next < text.size() && text[next] != slash && !text[next].isSpace())
        return PathStart{PathKind::local, at};
    if (const qsizetype drive = driveSeparatorAt(text, at); drive >= 0)
        return PathStart{PathKind::windows, drive};
    if (startsANetworkShare(text, at))
        return PathStart{PathKind::windows, next};
    return std::nullopt;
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

// Whether a dash, bar or bullet between white space stands at `at` (" — ", " | "): titles
// part their pieces so, and folders' names hardly hold one. A hyphen does not count, for
// names do hold one ("Artist - Album").
bool separatesTitlePieces(const QString &text, qsizetype at, qsizetype before)
{
    static const QString marks = QStringLiteral("\u2014\u2013|\u2022\u00B7");
    return at + 2 < before && text[at].isSpace() && marks.contains(text[at + 1]) && text[at + 2].isSpace();
}

// Whether the word that ends before the white space at `space` (and starts at `wordFrom` at
// the earliest) is a file's name with its extension ("x.txt", "report.pdf,", "out.log."):
// 1 to 5 ASCII letters and digits, one a letter, after its dot.
bool endsAFileName(const QString &text, qsizetype wordFrom, qsizetype space)
{
    qsizetype end = space;
    while (end > wordFrom && !text[end - 1].isLetterOrNumber() && !text[end - 1].isSpace())
        --end;
    qsizetype start = end;
    bool letter = false;
    while (start > wordFrom && isAsciiLetterOrDigit(text[start - 1])) {
        --start;
        letter = letter || text[start].isLetter();
    }
    return letter && end - start <= 5 && start > wordFrom && text[start - 1] == u'.';
}

// Whether the text between the path's separator `from` and the next separator `to` shows
// the text moving on: a line break, a dash or bar between spaces, a file's name and its
// extension before white space, or another path or address opening there.
bool movesOnBetween(const QString &text, qsizetype from, qsizetype to)
{
    for (qsizetype at = from + 1; at < to; ++at) {
        if (breaksALine(text[at]) || separatesTitlePieces(text, at, to))
            return true;
        if (text[at].isSpace() && endsAFileName(text, from + 1, at))
            return true;
        // An address, after anything ("a.txt—https://..."), or a path after a separator.
        const qsizetype scheme = schemeAt(text, at);
        if (scheme > 0 && at + scheme == to)
            return true;
        const bool afterASeparator = at > from + 1 && separatesPaths(text[at - 1]);
        if (afterASeparator && (homeSlashAt(text, at) == to || driveSeparatorAt(text, at) == to))
            return true;
    }
    return to > from + 1 && separatesPaths(text[to - 1]);
}

// The last separator of the path whose first one is `first`.
qsizetype lastSeparatorOfPath(const QString &text, PathKind kind, qsizetype first, qsizetype *previous)
{
    const auto nextSeparator = [&](qsizetype after) {
        for (qsizetype at = after + 1; at < text.size(); ++at) {
            if (isSeparator(kind, text[at]))
                return at;
        }
        return qsizetype(-1);
    };
    qsizetype last = first;
    *previous = -1;
    for (qsizetype next = nextSeparator(last); next >= 0 && !movesOnBetween(text, last, next);
         next = nextSeparator(last)) {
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
        if (scheme > 0 && !namesAFileLocation(text, at, scheme)
            && (mayStartAPath(text, at) || followsAWordWrittenWithoutSpaces(text, at))) {
            const qsizetype end = webAddressEnd(text, at);
            result.append(withoutCredentials(text, at, scheme, end));
            at = end;
            continue;
        }
        const std::optional<PathStart> start = pathStartAt(text, at);
        if (!start) {
            result.append(text[at++]);
            continue;
        }
        const qsizetype first = start->separator;
        const bool address = start->kind == PathKind::address;
        qsizetype previous = -1;
        const qsizetype last = lastSeparatorOfPath(text, start->kind, first, &previous);
        qsizetype nameStart = last + 1;
        qsizetype nameEnd = nameStart;
        qsizetype end = nameStart;
        // An address's server ("sftp://ana@host") is no name, nor is an empty one ("file:///").
        bool named = !address || last != first;
        if (nameStart == text.size() || (at > 0 && closes(text[at - 1], text[nameStart]))) {
            // A folder written with its final slash ("~/src/velmo/", "(~/Documents/)"):
            // its name; "~", "/" and "C:\" for the home folder and the roots themselves.
            // Elsewhere what follows the slash is a file's name, whatever it starts with
            // (" notes.txt", "“Draft”.odt").
            if (previous < 0) {
                if (start->kind != PathKind::address)
                    result.append(QStringView(text).mid(at, text[at] == u'~' ? first - at : first + 1 - at));
                at = nameStart;
                continue;
            }
            named = !address || previous != first;
            nameStart = previous + 1;
            nameEnd = last;
            end = last + 1;
        } else if (address) {
            while (nameEnd < text.size() && !endsAWord(text[nameEnd]))
                ++nameEnd;
            end = nameEnd;
        }
        if (named) {
            const QStringView name = QStringView(text).mid(nameStart, nameEnd - nameStart);
            result.append(address ? QUrl::fromPercentEncoding(name.toUtf8()) : name.toString());
        }
        at = end;
    }
    return result;
}

} // namespace Velmo
