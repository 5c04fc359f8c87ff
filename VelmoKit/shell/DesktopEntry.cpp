/*
 * Builds, writes and removes the freedesktop desktop entry that registers this program as the
 * handler of its URL scheme, and finds where a prefix install keeps its own entry and icon.
 * desktopEntryText renders the entry from DesktopEntryFacts and rejects a malformed scheme or a
 * path with a line break. writeDesktopEntry writes the entry under the data home, but only when
 * the file's bytes differ. removeDesktopEntryStarting deletes that file only when one of its Exec
 * lines starts the given executable; it uses execProgram to undo the quoting of execArgument and
 * entryValue.
 */
#include "shell/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace Velmo {

namespace {

// One argument of an Exec line: quoted when it holds a reserved character, with the
// characters that stay special inside quotes escaped; "%" doubled (field codes).
QString execArgument(const QString &argument)
{
    // Any space, quote, backslash, redirection, glob or other shell character makes the argument
    // quoted. For example, /opt/My App/v becomes "/opt/My App/v".
    static const QRegularExpression reserved(QStringLiteral("[ \\t\"'\\\\><~|&;$*?#()`]"));
    QString text = argument;
    // Doubling comes before the check, so a lone "%" is never read as a field code like the "%u"
    // that follows. "50%" becomes "50%%" and stays unquoted.
    text.replace(u'%', QStringLiteral("%%"));
    if (!text.contains(reserved))
        return text;
    QString quoted;
    for (const QChar c : std::as_const(text)) {
        // Inside double quotes only these four characters keep a special meaning, so only they get
        // a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// A string value of the entry: backslashes are escapes there too.
QString entryValue(const QString &text)
{
    QString value = text;
    // Applied after execArgument, so an escaped quote \" in the Exec value is written as \\" in
    // the file.
    value.replace(u'\\', QStringLiteral("\\\\"));
    return value;
}

// The program an Exec value starts: its first argument, unquoted and unescaped.
QString execProgram(const QString &exec)
{
    QString value = exec;
    // The entry's string layer is undone first; the quoting is undone below.
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\")); // the string value's own escape
    if (!value.startsWith(u'"'))
        return value.section(u' ', 0, 0).replace(QStringLiteral("%%"), QStringLiteral("%"));
    QString program;
    // Walks to the closing quote, dropping each backslash and keeping the character it escapes.
    // For example, "/a b/v" %u gives /a b/v.
    for (qsizetype i = 1; i < value.size() && value[i] != u'"'; ++i) {
        if (value[i] == u'\\' && i + 1 < value.size())
            ++i;
        program += value[i];
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

bool isUrlScheme(const QString &scheme)
{
    // The URL scheme syntax: a letter, then letters, digits, "+", "-" or ".".
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*$"));
    return pattern.match(scheme).hasMatch();
}

std::optional<QString> desktopEntryText(const DesktopEntryFacts &facts)
{
    const auto hasLineBreak = [](const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); };
    // A line break in a path would start a new key line in the entry, so such facts give no text.
    if (!isUrlScheme(facts.scheme) || hasLineBreak(facts.executablePath) || hasLineBreak(facts.iconPath))
        return std::nullopt;
    // Placeholders are numbered by their position in the arg call, not by their order in the text:
    // %1 is the program, %2 the scheme and %3 the icon. Without an icon path the app id is
    // written, to be looked up as an icon name.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmo Rire\n"
                          "Comment=Hold a hotkey, speak, release\n"
                          "Exec=%1 %u\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "Keywords=dictation;voice;speech;writing;\n"
                          // The class Qt gives our X windows (the application's name), so
                          // docks and task bars put them under this entry.
                          "StartupWMClass=Velmo\n"
                          "MimeType=x-scheme-handler/%2;\n")
        .arg(entryValue(execArgument(facts.executablePath)), facts.scheme,
             entryValue(facts.iconPath.isEmpty() ? facts.appId : facts.iconPath));
}

QString bundleIconPath(const QString &bundlePath, const QString &appId)
{
    const QString icon = bundlePath + QStringLiteral("/icons/") + appId + QStringLiteral(".svg");
    // Empty when the file is absent, which lets desktopEntryText fall back to the app id.
    return QFileInfo(icon).isFile() ? icon : QString();
}

QString desktopEntryPath(const QString &dataHome, const QString &appId)
{
    return dataHome + QStringLiteral("/applications/") + appId + QStringLiteral(".desktop");
}

bool writeDesktopEntry(const QString &dataHome, const DesktopEntryFacts &facts, QString *error)
{
    const std::optional<QString> text = desktopEntryText(facts);
    if (!text) {
        *error = QStringLiteral("the URL scheme \"%1\" or the program path cannot be registered").arg(facts.scheme);
        return false;
    }
    const QString path = desktopEntryPath(dataHome, facts.appId);
    QFile existing(path);
    // An entry that already holds the same bytes is left untouched. A missing or unreadable file
    // fails the open and goes on to be written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text->toUtf8())
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QStringList systemDataFolders()
{
    const QString listed = qEnvironmentVariable("XDG_DATA_DIRS");
    // The default list from the XDG base directory rules, used when the variable is unset or
    // empty.
    const QString folders = listed.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : listed;
    return folders.split(u':', Qt::SkipEmptyParts);
}

std::optional<QString> prefixInstallEntry(const QString &executablePath, const QString &appId)
{
    const QDir bin = QFileInfo(executablePath).absoluteDir();
    // Only an executable in a folder named bin, with no bundle.json beside it, counts as a prefix
    // install. For example, /usr/bin/v looks for /usr/share/applications/<appId>.desktop.
    if (bin.dirName() != u"bin" || bin.exists(QStringLiteral("bundle.json")))
        return std::nullopt;
    const QString entry =
        QDir::cleanPath(bin.absolutePath() + QStringLiteral("/../share/applications/") + appId + QStringLiteral(".desktop"));
    return QFileInfo(entry).isFile() ? std::optional<QString>(entry) : std::nullopt;
}

std::optional<QString> packagedDesktopEntry(const QString &executablePath, const QString &appId,
                                            const QStringList &dataFolders)
{
    const std::optional<QString> entry = prefixInstallEntry(executablePath, appId);
    if (!entry)
        return std::nullopt;
    // <prefix>/share, however a data folder spells it: a trailing slash, or a link to it.
    const QString share = QFileInfo(QFileInfo(*entry).absolutePath() + QStringLiteral("/..")).canonicalFilePath();
    const auto sameFolder = [&share](const QString &folder) { return QFileInfo(folder).canonicalFilePath() == share; };
    // The entry counts as packaged only when its share folder is one of the data folders, compared
    // after links are resolved.
    return std::any_of(dataFolders.begin(), dataFolders.end(), sameFolder) ? entry : std::nullopt;
}

QString prefixIconPath(const QString &executablePath, const QString &appId)
{
    const QString icon = QDir::cleanPath(QFileInfo(executablePath).absolutePath() +
                                         QStringLiteral("/../share/icons/hicolor/scalable/apps/") + appId +
                                         QStringLiteral(".svg"));
    return QFileInfo(icon).isFile() ? icon : QString();
}

bool removeDesktopEntryStarting(const QString &dataHome, const QString &appId, const QString &executablePath)
{
    const QString path = desktopEntryPath(dataHome, appId);
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    entry.close();
    const auto startsProgram = [&](const QString &line) {
        // Only the program of an Exec line is compared; its arguments are ignored.
        return line.startsWith(QStringLiteral("Exec=")) && execProgram(line.mid(5)) == executablePath;
    };
    // The file is removed only when some Exec line starts this executable. An absent or unreadable
    // file gives false and nothing is removed.
    return std::any_of(lines.begin(), lines.end(), startsProgram) && QFile::remove(path);
}

} // namespace Velmo
