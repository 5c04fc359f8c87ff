// The desktop entry that routes callback URLs to us: the scheme and the program path
// are written so that neither can change what the entry does.
#include "shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace Velmo;

namespace {

// Builds an entry for the given program path with a fixed id and scheme, and returns what follows
// the first "Exec=", so "Exec=/usr/bin/velmo %u" gives "/usr/bin/velmo %u". A refused entry gives
// "(refused)" and a missing Exec line gives an empty string, so the table below can tell the three
// outcomes apart.
QString execLine(const QString &path)
{
    const auto text = desktopEntryText({"app.velmo.Velmo", path, "velmo"});
    if (!text)
        return QStringLiteral("(refused)");
    for (const QString &line : text->split(u'\n')) {
        if (line.startsWith("Exec="))
            return line.mid(5);
    }
    return {};
}

} // namespace

TEST(DesktopEntry, HandlesOurSchemeAndStartsThisProgramWithTheUrl)
{
    const auto text = desktopEntryText({"app.velmo.Velmo", "/opt/velmo/velmo", "velmo"});
    ASSERT_TRUE(text);
    // Each key is matched between newlines, so it counts only as a whole line and never as part of
    // another line's value.
    EXPECT_TRUE(text->startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text->contains("\nMimeType=x-scheme-handler/velmo;\n"));
    EXPECT_TRUE(text->contains("\nExec=/opt/velmo/velmo %u\n"));
    EXPECT_TRUE(text->contains("\nIcon=app.velmo.Velmo\n")) << "the icon theme's icon";
    EXPECT_TRUE(text->contains("\nStartupWMClass=Velmo\n")) << "our windows' X class, for docks";

    // The optional fourth fact is an icon file that replaces the theme name in Icon=. An icon path
    // carrying a newline gets no entry at all, so it cannot add a second Exec key.
    const auto bundled = desktopEntryText({"app.velmo.Velmo", "/b/velmo", "velmo", "/b/icons/app.velmo.Velmo.svg"});
    ASSERT_TRUE(bundled);
    EXPECT_TRUE(bundled->contains("\nIcon=/b/icons/app.velmo.Velmo.svg\n"));
    EXPECT_FALSE(desktopEntryText({"app.velmo.Velmo", "/b/velmo", "velmo", "/b/x\nExec=evil"}));
}

// The entry written for a copy outside the package offers what the package's entry does:
// every key of the package's, with the same value, except the program and its icon.
TEST(DesktopEntry, UserEntryOffersEveryKeyOfThePackagesEntry)
{
    // The build supplies this path to the packaged entry. A failed open prints the file name.
    QFile packaged(QStringLiteral(VELMO_PACKAGED_DESKTOP_ENTRY));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly)) << packaged.fileName().toStdString();
    const auto text = desktopEntryText({"app.velmo.Velmo", "/opt/velmo/bin/velmo", "velmo"});
    ASSERT_TRUE(text);
    const QStringList written = text->split(u'\n');
    // Each non-empty packaged line must appear verbatim in the written text. The key is what
    // precedes the first '=': "MimeType=x-scheme-handler/velmo;" has the key "MimeType", and
    // "[Desktop Entry]" is its own key. Exec and Icon only need to be present, because their
    // values name this copy's program and icon.
    for (const QString &line : QString::fromUtf8(packaged.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QString key = line.section(u'=', 0, 0);
        if (key == "Exec" || key == "Icon")
            EXPECT_FALSE(written.filter(QRegularExpression('^' + key + '=')).isEmpty()) << key.toStdString();
        else
            EXPECT_TRUE(written.contains(line)) << line.toStdString() << " is missing from\n" << text->toStdString();
    }
}

TEST(DesktopEntry, BundleIconIsUsedOnlyWhenTheBundleCarriesIt)
{
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    // The path stays empty until icons/<id>.svg exists in the bundle folder. The empty file
    // written below is enough, so only existence counts.
    EXPECT_EQ(bundleIconPath(bundle.path(), "app.velmo.Velmo"), "");
    QDir().mkpath(bundle.path() + "/icons");
    QFile icon(bundle.path() + "/icons/app.velmo.Velmo.svg");
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.close();
    EXPECT_EQ(bundleIconPath(bundle.path(), "app.velmo.Velmo"), bundle.path() + "/icons/app.velmo.Velmo.svg");
}

TEST(DesktopEntry, ProgramPathIsQuotedAsOneArgument)
{
    // A plain path stays bare. A space or a shell character puts the path in double quotes. A '%'
    // is doubled with or without quotes: "/home/a/100%/velmo" becomes "/home/a/100%%/velmo %u". A
    // newline refuses the whole entry.
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/home/a/bin/velmo", "/home/a/bin/velmo %u"},
        {"/home/a/My Apps/velmo", "\"/home/a/My Apps/velmo\" %u"},
        {"/home/a/100%/velmo", "/home/a/100%%/velmo %u"},
        // Inside quotes ", `, $ and \ are escaped, and the value escapes the backslashes again.
        {"/tmp/a\"b/$HOME/`x`/c\\d", "\"/tmp/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`/c\\\\\\\\d\" %u"},
        {"/tmp/x;rm -rf ~/velmo", "\"/tmp/x;rm -rf ~/velmo\" %u"},
        {"/tmp/line\nExec=evil", "(refused)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(execLine(c.path), c.exec) << c.path.toStdString();
}

TEST(DesktopEntry, SchemeFromTheConfigurationMustBeAUrlScheme)
{
    // Accepted schemes start with a letter, may use upper case, and go on with letters, digits,
    // '-', '.' or '+'. The refused ones are empty, start with a digit, or hold a newline, ';', a
    // space, '/' or a non-ASCII letter.
    for (const char *scheme : {"velmo", "velmo-dev", "x.y+z", "V2"})
        EXPECT_TRUE(desktopEntryText({"app.velmo.Velmo", "/usr/bin/velmo", scheme})) << scheme;
    for (const char *scheme : {"", "2velmo", "velmo;\nExec=/bin/sh", "velmo app", "velmo/x", "vélmo"})
        EXPECT_FALSE(desktopEntryText({"app.velmo.Velmo", "/usr/bin/velmo", QString::fromUtf8(scheme)})) << scheme;
}

TEST(DesktopEntry, WrittenUnderTheDataFolderAndRewrittenOnlyWhenChanged)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QString error;
    const DesktopEntryFacts facts{"app.velmo.Velmo", "/usr/bin/velmo", "velmo"};
    // The data folder given gets applications/<id>.desktop, which the next assert checks. On
    // failure the error out-parameter receives a message.
    ASSERT_TRUE(writeDesktopEntry(home.path(), facts, &error)) << error.toStdString();
    const QString path = home.path() + "/applications/app.velmo.Velmo.desktop";
    ASSERT_EQ(desktopEntryPath(home.path(), "app.velmo.Velmo"), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), *desktopEntryText(facts));
    file.close();
    // The first write's modification time shows below that writing the same facts again leaves the
    // file untouched.
    const QDateTime written = QFileInfo(path).lastModified();

    ASSERT_TRUE(writeDesktopEntry(home.path(), facts, &error));
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    // A different program path changes the text, so this write replaces the file.
    ASSERT_TRUE(writeDesktopEntry(home.path(), {"app.velmo.Velmo", "/opt/velmo", "velmo"}, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=/opt/velmo %u"));

    EXPECT_FALSE(writeDesktopEntry(home.path(), {"app.velmo.Velmo", "/opt/velmo", "bad scheme"}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A copy the package manager installed leaves the launchers to its package: it is told
// apart by its place, and removes only an entry that starts that very program.
TEST(DesktopEntry, PackageCopyIsKnownByItsPlaceAndRemovesOnlyItsOwnUserEntry)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString prefix = root.path() + "/usr";
    QDir().mkpath(prefix + "/bin");
    // The result is the entry's path only when share/applications/<id>.desktop exists under the
    // program's prefix and that share folder is one of the data folders given. No such file exists
    // yet here.
    EXPECT_FALSE(packagedDesktopEntry(prefix + "/bin/velmo", "app.velmo.Velmo", {prefix + "/share"}))
        << "no package entry";
    QDir().mkpath(prefix + "/share/applications");
    QFile packaged(prefix + "/share/applications/app.velmo.Velmo.desktop");
    ASSERT_TRUE(packaged.open(QIODevice::WriteOnly));
    packaged.close();
    // The link checks that a data folder reached through a symlink still counts as the prefix's
    // share folder.
    ASSERT_TRUE(QFile::link(prefix + "/share", root.path() + "/linked-share"));
    // The desktop reads the entry only from the system's data folders.
    const struct {
        QStringList dataFolders;
        bool packaged;
    } places[] = {
        {{"/usr/local/share", prefix + "/share"}, true},
        {{prefix + "/share/"}, true},
        {{root.path() + "/linked-share"}, true},
        {{"/usr/local/share", "/usr/share"}, false}, // an /opt-like prefix
        {{prefix}, false},
        {{}, false},
    };
    // Installed under a prefix all the same, wherever the desktop reads.
    EXPECT_EQ(prefixInstallEntry(prefix + "/bin/velmo", "app.velmo.Velmo"), packaged.fileName());
    // The share folder is accepted with a trailing slash or through the link. The bare prefix,
    // other system folders and an empty list are not.
    for (const auto &place : places) {
        EXPECT_EQ(packagedDesktopEntry(prefix + "/bin/velmo", "app.velmo.Velmo", place.dataFolders),
                  place.packaged ? std::optional<QString>(packaged.fileName()) : std::nullopt)
            << place.dataFolders.join(':').toStdString();
    }
    // An empty bundle.json beside the program is enough for both lookups to return nothing, even
    // though the packaged entry exists.
    QFile bundle(prefix + "/bin/bundle.json");
    ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
    bundle.close();
    EXPECT_FALSE(packagedDesktopEntry(prefix + "/bin/velmo", "app.velmo.Velmo", {prefix + "/share"}))
        << "a bundle is no package";
    EXPECT_FALSE(prefixInstallEntry(prefix + "/bin/velmo", "app.velmo.Velmo"));

    // Every case writes into this one folder, so each write replaces the entry the previous case
    // may have kept.
    const QString dataHome = root.path() + "/data";
    const struct {
        QString written;
        QString running;
        bool removed;
    } cases[] = {
        {"/usr/bin/velmo", "/usr/bin/velmo", true},
        {"/opt/my apps/100%/velmo", "/opt/my apps/100%/velmo", true},
        {"/home/ann/.local/share/app.velmo.Velmo/VelmoRire/velmo", "/usr/bin/velmo", false},
        {"/usr/bin/velmo-other", "/usr/bin/velmo", false},
    };
    // The entry goes only when its Exec starts exactly the running program. An entry for
    // "/usr/bin/velmo-other" stays while "/usr/bin/velmo" runs, while a path with a space and '%'
    // still matches after its quoting and escaping.
    for (const auto &c : cases) {
        QString error;
        ASSERT_TRUE(writeDesktopEntry(dataHome, {"app.velmo.Velmo", c.written, "velmo"}, &error)) << error.toStdString();
        EXPECT_EQ(removeDesktopEntryStarting(dataHome, "app.velmo.Velmo", c.running), c.removed) << c.written.toStdString();
        EXPECT_EQ(QFileInfo::exists(desktopEntryPath(dataHome, "app.velmo.Velmo")), !c.removed) << c.written.toStdString();
    }
}
