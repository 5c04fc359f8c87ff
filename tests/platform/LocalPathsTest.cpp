#include "platform/LocalPaths.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include <random>

using namespace Velmo;

TEST(LocalPaths, BecomeTheirBaseNamesWhereverTheyStandInADescription)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        // Editors that name the file by its path, or its folder in brackets.
        {"/home/ana/notes.txt - Mousepad", "notes.txt - Mousepad"},
        {"*/home/ana/notes.txt - Mousepad", "*notes.txt - Mousepad"},
        {"notes.txt (~/Documents) - gedit", "notes.txt (Documents) - gedit"},
        {"/home/ana/My Documents/plan v2.txt - Mousepad", "plan v2.txt - Mousepad"},
        {"~/src/velmo/", "velmo"},
        // Terminals: the prompt's user, host and working folder.
        {"ana@desk: ~/project", "ana@desk: project"},
        {"ana@desk:~/project", "ana@desk:project"},
        {"root@desk: /etc/nginx", "root@desk: nginx"},
        {"ana@desk: ~", "ana@desk: ~"},
        // IDEs.
        {"main.cpp - [/home/ana/work/velmo] - CLion", "main.cpp - [velmo] - CLion"},
        {"velmo [~/work/velmo] – main.cpp", "velmo [velmo] – main.cpp"},
        {"Editing \"/srv/data/report.csv\", line 3", "Editing \"report.csv\", line 3"},
        {"Saved to /tmp/out.log.", "Saved to out.log."},
        // Words with slashes after a file's name and its extension, or after a dash or bar
        // between spaces, are the text's. Elsewhere a relative path after a local one on the
        // same line reads as part of it, for a folder's name may hold ". " as well ("Dr.
        // Smith"); a new line ends a path.
        {"/home/ana/x.txt — Page 1/3 — Evince", "x.txt — Page 1/3 — Evince"},
        {"Saved to /tmp/out.log. See docs/intro", "Saved to out.log. See docs/intro"},
        {"~/project | and/or 12/05/2024", "project | and/or 12/05/2024"},
        {"Saved to /tmp/build. See docs/intro", "Saved to intro"},
        {"Saved to /tmp/build.\nSee docs/intro", "Saved to build.\nSee docs/intro"},
        {"/home/ana/Dr. Smith/“Draft”.odt", "“Draft”.odt"},
        {"/home/ana/Music/Artist - Album/01 - Intro.mp3 - VLC", "01 - Intro.mp3 - VLC"},
        // A folder written with its final slash, in brackets.
        {"notes.txt (~/Documents/) - gedit", "notes.txt (Documents) - gedit"},
        // Quotes as typeset, which GTK titles use.
        {"Open “/home/ana/report.odt”", "Open “report.odt”"},
        {"Öffnen „/home/ana/Bericht.odt“", "Öffnen „Bericht.odt“"},
        {"Ouvrir «/home/ana/rapport.odt»", "Ouvrir «rapport.odt»"},
        {"Ouvrir « /home/ana/rapport.odt »", "Ouvrir « rapport.odt »"},
        {"Copy of ‘~/notes/todo.txt’", "Copy of ‘todo.txt’"},
        {"‹/etc/hosts›", "‹hosts›"},
        // After a semicolon, as in a list of paths.
        {"logs: /var/a/b.log;/var/e/f.log", "logs: b.log;f.log"},
        // A folder with spaces in the middle of the path, however many.
        {"/home/ana/Secret Project X/notes.txt - Mousepad", "notes.txt - Mousepad"},
        {"/home/ana/Client A/Plans 2025/Q1 budget.ods - LibreOffice Calc", "Q1 budget.ods - LibreOffice Calc"},
        {"*/home/ana/Secret Project X/notes.txt | Kate", "*notes.txt | Kate"},
        // Another user's home folder.
        {"~bob/private/keys.txt - Mousepad", "keys.txt - Mousepad"},
        {"cat ~svc-backup$/etc/x.conf", "cat x.conf"},
        // File addresses, escaped as addresses are.
        {"file:///home/ana/Annual%20report.pdf - Document Viewer", "Annual report.pdf - Document Viewer"},
        {"FILE:///home/ana/", "ana"},
        {"Viewer-file:///home/ana/a%20b.pdf, x.file:///home/ana/c.pdf", "Viewer-a b.pdf, x.c.pdf"},
        // Windows' paths, a drive's or a network share's.
        {"C:\\Users\\ana\\Documents\\x.txt - Notepad", "x.txt - Notepad"},
        {"\\\\server\\share\\ana\\plan.ods", "plan.ods"},
        {"c:/Users/ana/x.txt and C:\\", "x.txt and C:\\"},
        {"printf(\"\\\\n\")", "printf(\"\\\\n\")"},
        // Files on other machines: their server and user name go with their folders.
        {"sftp://ana@host/home/ana/acme/x.txt - gedit", "x.txt - gedit"},
        {"smb://fs.local/share/Budget%202025/", "Budget 2025"},
        {"Files — sftp://ana@host/, Viewer-ftp://ana@ftp.example.org/pub/a.pdf", "Files — , Viewer-a.pdf"},
        {"google-drive://ana@gmail.com/Projects/x.odt - LibreOffice", "x.odt - LibreOffice"},
        {"gdrive:/ana@gmail.com/x.odt, gdrive://ana@gmail.com/Plans/y.odt", "gdrive:x.odt, y.odt"},
        {"ssh://ana@host:22/home/ana", "ana"},
        {"VS Code — ssh://ana@host/srv/app/main.py", "VS Code — main.py"},
        // Right after letters of a script written without spaces.
        {"打开/home/ana/写真/x.png", "打开x.png"},
        {"ファイル/home/ana/x.txtを保存", "ファイルx.txtを保存"},
        {"日本/中国 and 東京/", "日本/中国 and 東京/"},
        {"打开C:\\Users\\ana\\x.png", "打开x.png"},
        {"打开~/写真/x.png, 链接sftp://ana@host/home/ana/y.txt", "打开x.png, 链接y.txt"},
        {"链接https://user:secret@host/x", "链接https://host/x"},
        // Web addresses keep their paths: nothing on this machine.
        {"Docs – https://example.com/home/ana/guide.html – Firefox", "Docs – https://example.com/home/ana/guide.html – Firefox"},
        {"//example.com/a/b", "//example.com/a/b"},
        {"“https://example.com/home/ana/Secret Project/x”", "“https://example.com/home/ana/Secret Project/x”"},
        {"/home/ana/a b.txt https://example.com/c/d", "a b.txt https://example.com/c/d"},
        // but never a user's name and password before the server.
        {"http://user:secret@host/docs/a.html - Firefox", "http://host/docs/a.html - Firefox"},
        {"https://ana@example.com?q=a@b #x@y", "https://example.com?q=a@b #x@y"},
        // Not paths.
        {"and/or TCP/IP 12/05/2024", "and/or TCP/IP 12/05/2024"},
        {"a / b", "a / b"},
        {"~bob", "~bob"},
        {"~ bob/x", "~ bob/x"},
        {"src/main.cpp - Kate", "src/main.cpp - Kate"},
        {"./configure && ../build/run", "./configure && ../build/run"},
        {"1 +/- 2, 50%/50%, Root (/)", "1 +/- 2, 50%/50%, Root (/)"},
        {"Files — ~/", "Files — ~"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(withLocalPathsAsBaseNames(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.text;
    }
}

TEST(LocalPaths, SeveralPathsInOneTextEachBecomeTheirBaseName)
{
    EXPECT_EQ(withLocalPathsAsBaseNames(QStringLiteral("diff /home/ana/a.txt ~/b.txt (file:///tmp/c.txt)")),
              QStringLiteral("diff a.txt b.txt (c.txt)"));
}

namespace {

// One character of a folder's or file's name, drawn from what people put in names: letters
// of several scripts, digits, spaces (also no-break and ideographic), quotes as typed and
// as typeset, brackets, dashes, punctuation, symbols and an emoji.
QString nameCharacter(std::mt19937 &random)
{
    static const QStringList characters = [] {
        QStringList all = QString::fromUtf8("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                            "éßøŁçЖяΩ日本語한ع")
                              .split(QString(), Qt::SkipEmptyParts);
        all += QString::fromUtf8("' \" ( ) [ ] { } < > - – — _ . , ; : ! ? & # @ $ % + = ~ ` ^ | * « » “ ” „ ‘ ’ ‹ › …")
                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        all += {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\u00A0"),
                QStringLiteral("\u3000"), QString::fromUtf8("😀")};
        return all;
    }();
    return characters[std::uniform_int_distribution<qsizetype>(0, characters.size() - 1)(random)];
}

// A folder's or file's name as people write them, but for what the text's reading leaves
// out: it does not end in white space, "," or ";", alone or before a "~word" or a drive
// ("a ~/b", "a; /b" and "a C:\b" read as two paths), and holds neither a dash, bar or
// bullet between spaces nor a file's name with its extension before a space ("x — Page",
// "x.txt and"), where the text reads as moving on from the path.
QString folderName(std::mt19937 &random)
{
    static const QRegularExpression readOtherwise(
        QStringLiteral("[\\s,;](~[^\\s,;]*|[A-Za-z]:)?$|\\s[—–|•·]\\s"
                       "|\\.(?=[0-9]*[A-Za-z])[A-Za-z0-9]{1,5}[^\\p{L}\\p{N}\\s]*\\s"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString name;
    do {
        name.clear();
        const int length = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < length; ++i)
            name += nameCharacter(random);
    } while (readOtherwise.match(name).hasMatch());
    return name;
}

QString pick(std::mt19937 &random, const QStringList &choices)
{
    return choices[std::uniform_int_distribution<qsizetype>(0, choices.size() - 1)(random)];
}

QString closingOf(const QString &opening)
{
    static const QMap<QString, QString> closings = {
        {"(", ")"}, {"[", "]"}, {"{", "}"}, {"<", ">"}, {"`", "`"}, {"“", "”"},
        {"„", "“"}, {"«", "»"}, {"\"", "\""}, {"'", "'"}, {"‘", "’"}, {"‹", "›"}};
    return closings.value(opening);
}

struct GeneratedPath {
    QString text;      // as it stands in the title
    QString baseName;  // what may stay of it
    bool hasExtension; // whether its name ends in one (".txt")
};

// A path on this machine or another: absolute, in a home folder (the user's or another's),
// a Windows drive's or a network share's, or as the address of a file here or on a server
// (user and host in it); to a file, or to a folder written with its final slash.
// `closing` closes what opened the path, if anything did.
GeneratedPath generatedPath(std::mt19937 &random, bool toAFolder, const QString &closing)
{
    const QString root = pick(random, {"/home/ana", "/home/ana.lopez", "/root", "/tmp", "/media/ana/USB", "/srv",
                                       "", "~", "~bob", "~svc-backup$", "file:///home/ana", "file://",
                                       "C:\\Users\\ana", "D:", "c:\\Program Files (x86)", "\\\\server\\share",
                                       "\\\\fs01.corp\\home$\\ana", "sftp://ana@host", "smb://ana@fs.local/share",
                                       "SMB://fs", "ftp://ana@ftp.example.org:2121/pub", "davs://ana@cloud.example.org",
                                       "ssh://ana@host:22"});
    const bool address = root.contains(QLatin1String("://"));
    const bool windows = root.contains(QLatin1Char(':')) && !address;
    const QChar separator = windows || root.startsWith(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    const auto written = [&](const QString &name) {
        return address ? QString::fromLatin1(QUrl::toPercentEncoding(name)) : name;
    };
    QString text = root;
    const bool bare = root.isEmpty() || root == "file://" || root == "D:";
    const int folders = std::uniform_int_distribution<int>(bare ? 1 : 0, 4)(random);
    for (int i = 0; i < folders; ++i) {
        QString folder = folderName(random);
        // "/ x" is a slash between words, not a path.
        while (i == 0 && bare && folder[0].isSpace())
            folder = folderName(random);
        text += separator + written(folder);
    }
    QString name = folderName(random);
    // "(~/Documents/)": a folder's name, and the bracket closed.
    while (!closing.isEmpty() && name.startsWith(closing))
        name = folderName(random);
    const bool hasExtension = !toAFolder && std::bernoulli_distribution(0.7)(random);
    if (hasExtension)
        name += pick(random, {".txt", ".odt", ".tar.gz", ".c", ".md~"});
    text += separator + written(name);
    if (toAFolder)
        text += separator;
    return {text, name, hasExtension};
}

struct GeneratedTitle {
    QString text;
    QString expected;
};

// A title of what windows and fields show around a path: a program's or document's name, a
// separator (with or without spaces, any punctuation), the path, and what titles put after
// one (a program's name, a state, a line number, a closing quote, a web address, another path,
// words with slashes).
GeneratedTitle generatedTitle(std::mt19937 &random)
{
    QString prefix = pick(random, {"", "Editor", "Mousepad", "ana@desk", "Öffnen", "日本語", "Saved to",
                                   "https://example.com/home/ana/Guide", "打开"});
    if (!prefix.isEmpty()) {
        // What may follow a web address and is not part of it, then what else titles put
        // before a path.
        QStringList separators = {" ", " - ", " — ", " | ", "|", "—", "«", " «", "“", "\"", "'", " ("};
        if (!prefix.contains(QLatin1String("://")))
            separators += {"–", "-", ":", ": ", "(", "[", "„", "‘", "‹", "`", "=", ",", ";", "*", "→", "·", "•", "…",
                           "<", "{", "@"};
        // Scripts written without spaces run straight into the path ("打开C:\Users\...").
        if (prefix == QLatin1String("打开"))
            separators = {""};
        prefix += pick(random, separators);
    }
    const bool toAFolder = std::bernoulli_distribution(0.2)(random);
    const QString closing = closingOf(prefix.right(1));
    const GeneratedPath path = generatedPath(random, toAFolder, closing);
    QString after, afterExpected;
    bool lastHasExtension = path.hasExtension;
    if (!toAFolder && std::bernoulli_distribution(0.25)(random)) {
        const GeneratedPath another = generatedPath(random, false, QString());
        const QString separator = pick(random, {" ", " - ", " — ", ", ", "; ", " | ", " and "});
        after = separator + another.text;
        afterExpected = separator + another.baseName;
        lastHasExtension = another.hasExtension;
    }
    QStringList endings = {"", " - Mousepad", " — Kate", " – Visual Studio Code", " | Kate", " (modified)",
                           " [Read-Only]", ", line 3", "”", "»", "\"", "'", ")", "] - CLion", " *", ". Saved.",
                           " — https://example.com/home/ana/Secret Project/x", " • 日本", "—Kate", "|Kate",
                           ": 12 lines", "?", " — Page 1/3 — Evince", " | and/or 12/05/2024", " – 2/3 done"};
    // Words with slashes right after a file's name and its extension are the text's too.
    if (lastHasExtension)
        endings += {" and/or 12/05/2024", ", Page 1/3 - Evince", "  (1/2) TCP/IP", ". See docs/intro"};
    // A folder's final slash ends the text or stands before the mark that closes what
    // opened the path; anything else after it would be the name of a file in the folder.
    if (toAFolder) {
        endings = QStringList{""};
        if (!closing.isEmpty())
            endings += {closing, closing + " - Files"};
    }
    const QString ending = pick(random, endings);
    return {prefix + path.text + after + ending, prefix + path.baseName + afterExpected + ending};
}

} // namespace

// A path is cut down to its base name whatever its folders hold and wherever it starts:
// the title that comes out is exactly the title with each path's folders left out, so no
// folder's name is left and every other character is.
TEST(LocalPaths, OnlyTheBaseNameOfAnyPathInAGeneratedTitleIsLeft)
{
    std::mt19937 random(20261215);
    int wrong = 0;
    for (int i = 0; i < 5000 && wrong < 20; ++i) {
        const GeneratedTitle title = generatedTitle(random);
        const QString read = withLocalPathsAsBaseNames(title.text);
        EXPECT_EQ(read.toStdString(), title.expected.toStdString()) << "title: " << title.text.toStdString();
        wrong += read != title.expected;
    }
}
