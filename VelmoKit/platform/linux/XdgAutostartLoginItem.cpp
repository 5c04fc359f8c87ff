/*
 * Manages the freedesktop autostart entry that starts the program at login. entryPath and
 * programPath resolve where the entry lives and what it runs, from the options or, when those are
 * empty, from the environment and the running executable, and every operation starts from them.
 * registerItem writes a whole new entry, refreshProgram rewrites only the Exec and TryExec lines
 * of an existing one, status reads the main group for the desktop's off switches, and
 * unregisterItem deletes the file. Exec values pass through two layers: quoting of each argument,
 * then the string-value escapes.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace Velmo {

namespace {

// Characters that oblige an Exec argument to be quoted.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// One argument: "%" becomes "%%" (not a field code); with a reserved character the
// argument is put in double quotes, with '"', '`', '$' and '\' backslash-escaped.
QString quotedArgument(const QString &argument)
{
    QString text = argument;
    // The doubling applies to every argument, quoted or not: "50%" becomes "50%%".
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument is quoted as well, so it stays an argument ("") instead of vanishing from
    // the command line.
    if (!text.isEmpty() && std::none_of(text.begin(), text.end(), isReserved))
        return text;
    QString quoted;
    for (QChar c : text) {
        // Example: "/a$b" holds '$', so it becomes "/a\$b" inside double quotes;
        // escapedStringValue later doubles that backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Exec is a string value, whose own escapes apply before the quoting rules are read:
// every backslash doubles, and line breaks and tabs are written as escapes.
QString escapedStringValue(const QString &value)
{
    QString escaped;
    for (QChar c : value) {
        switch (c.unicode()) {
        // This also doubles the backslashes quotedArgument added, so the quoted "/a\$b" is written
        // to the file as "/a\\$b".
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString configHomeFromEnvironment()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as desktops do.
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    const QString home = QDir::homePath();
    // A home of "" or "/" gives no configuration home, so entryPath is empty: status reports
    // unknown, registerItem throws and unregisterItem does nothing.
    if (home.isEmpty() || home == QDir::rootPath())
        return {};
    return home + QStringLiteral("/.config");
}

bool isFalse(const QString &value)
{
    // The value is trimmed and compared case-insensitively, so " FALSE " counts.
    return value.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

bool isTrue(const QString &value)
{
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(Options{})
{
}

XdgAutostartLoginItem::XdgAutostartLoginItem(Options options)
    : m_options(std::move(options))
{
}

QString XdgAutostartLoginItem::entryPath() const
{
    // Example: configHome "/tmp/c" and appId "app" give "/tmp/c/autostart/app.desktop".
    const QString configHome = m_options.configHome.isEmpty() ? configHomeFromEnvironment() : m_options.configHome;
    if (configHome.isEmpty())
        return {};
    return configHome + QStringLiteral("/autostart/") + m_options.appId + QStringLiteral(".desktop");
}

QString XdgAutostartLoginItem::programPath() const
{
    return m_options.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_options.programPath;
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    const QString path = entryPath();
    if (path.isEmpty())
        return Status::unknown;
    const QFileInfo program(programPath());
    // The program is checked before the entry, so a missing or non-executable program reads as
    // notFound even when an entry exists.
    if (!program.isFile() || !program.isExecutable())
        return Status::notFound;
    QFile file(path);
    if (!file.exists())
        return Status::notRegistered;
    // An entry that exists but cannot be read is unknown, not notRegistered.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Status::unknown;

    // Only the main group counts; the desktop's switches live there.
    QTextStream stream(&file);
    bool inMainGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every header line decides the state again, and a key before any header is ignored
            // because the flag starts false.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The value keeps its spaces; isTrue and isFalse trim it.
        const QString value = line.mid(equals + 1);
        // The first switch found returns at once; an entry with neither switch, or with them set
        // the other way, is enabled.
        if ((key == QLatin1String("Hidden") && isTrue(value))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && isFalse(value)))
            return Status::requiresApproval;
    }
    return Status::enabled;
}

void XdgAutostartLoginItem::registerItem()
{
    const QString path = entryPath();
    if (path.isEmpty())
        //% "No configuration folder is available for the autostart entry."
        throw LoginItemError(qtTrId("loginItem.error.noConfigFolder"));
    const QFileInfo program(programPath());
    if (!program.isFile() || !program.isExecutable())
        //% "The program to start at login was not found: %1"
        throw LoginItemError(qtTrId("loginItem.error.programMissing").arg(program.filePath()));

    const QString directory = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(directory))
        //% "Could not create the autostart folder %1."
        throw LoginItemError(qtTrId("loginItem.error.createFolder").arg(directory));

    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry intact.
    QSaveFile file(path);
    // errorString is read when the error is built, so it reports whichever step failed: the open
    // or the commit.
    const auto writeFailed = [&] {
        //% "Could not write the autostart entry %1: %2"
        return LoginItemError(qtTrId("loginItem.error.write").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw writeFailed();
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escapedStringValue(m_options.displayName) << "\n"
        << "Exec=" << execLine({program.absoluteFilePath()}) << "\n"
        // Skipped at login once the program is gone (a package removed, a folder deleted).
        << "TryExec=" << escapedStringValue(program.absoluteFilePath()) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream's buffered text must reach the file before commit replaces the entry.
    out.flush();
    if (!file.commit())
        throw writeFailed();
}

bool XdgAutostartLoginItem::refreshProgram()
{
    const QString path = entryPath();
    const QFileInfo program(programPath());
    // Any missing piece returns false, including the case where no entry exists, which the open
    // below also turns into false.
    if (path.isEmpty() || !program.isFile() || !program.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The text is split on '\n' and joined the same way below, so lines that are not matched are
    // written back exactly as read.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    const QString exec = QStringLiteral("Exec=") + execLine({program.absoluteFilePath()});
    const QString tryExec = QStringLiteral("TryExec=") + escapedStringValue(program.absoluteFilePath());
    bool inMainGroup = false;
    bool changed = false;
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inMainGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        for (const QString &wanted : {exec, tryExec}) {
            // The key is the text before the first '=': "Exec" or "TryExec".
            const QString key = wanted.section(QLatin1Char('='), 0, 0);
            // After the key, only spaces may come before '='. This keeps "ExecFoo=" and
            // "Exec[de]=" from matching "Exec", and lets "Exec = x" match so it is rewritten in
            // the wanted form. "TryExec=" never starts with "Exec", so a line matches at most one
            // key.
            if (inMainGroup && trimmed.startsWith(key) && trimmed.mid(key.size()).trimmed().startsWith(QLatin1Char('=')) &&
                trimmed != wanted) {
                line = wanted;
                changed = true;
            }
        }
    }
    // Nothing differed, so the file is not touched.
    if (!changed)
        return false;
    QSaveFile out(path);
    // A failing open, write or commit returns false, and without a commit the old entry stays.
    return out.open(QIODevice::WriteOnly | QIODevice::Text) && out.write(lines.join(QLatin1Char('\n')).toUtf8()) >= 0 &&
           out.commit();
}

void XdgAutostartLoginItem::unregisterItem()
{
    const QString path = entryPath();
    if (path.isEmpty())
        return;
    QFile file(path);
    // An entry that is already absent is not an error.
    if (file.exists() && !file.remove())
        //% "Could not remove the autostart entry %1: %2"
        throw LoginItemError(qtTrId("loginItem.error.remove").arg(path, file.errorString()));
}

QString XdgAutostartLoginItem::execLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quotedArgument(argument);
    // After quoting, the arguments are joined with single spaces: {"/opt/My App/run"} becomes
    // "/opt/My App/run" wrapped in double quotes.
    return escapedStringValue(quoted.join(QLatin1Char(' ')));
}

} // namespace Velmo
