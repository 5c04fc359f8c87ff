/*
 * Tests the login item that starts the app at login through an XDG autostart entry. The fixture
 * gives each test a temporary root holding a fake executable and a private config home, and builds
 * items that write their `.desktop` entry under `config/autostart` there. `readEntry` reads that
 * file back so the tests can check its exact text. Status is read from the entry each time it is
 * asked for, so tests edit or remove the file and then check status again.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;
using Status = LoginItem::Status;

namespace {

struct AutostartFixture : ::testing::Test {
    // Each test gets a fresh directory that is removed with the fixture, so one test's entry never
    // shows up in another.
    QTemporaryDir root;

    // An executable file standing in for the app's program.
    QString makeProgram(const QString &relativePath)
    {
        // The relative path may contain folders, such as "My Apps/", so the parent folders are
        // created first. The file stays empty: only its existence and owner-execute bit matter
        // here.
        const QString path = root.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    XdgAutostartLoginItem item(const QString &program)
    {
        // The config home inside `root` keeps the real user's autostart folder untouched. The
        // appId gives the file name that `readEntry` opens.
        return XdgAutostartLoginItem({.appId = "app.test.Velmo", .programPath = program, .configHome = root.filePath("config")});
    }

    QString readEntry() const
    {
        // If the entry is missing the open fails and `readAll` gives an empty string, so content
        // checks fail instead of crashing.
        QFile file(root.filePath("config/autostart/app.test.Velmo.desktop"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

} // namespace

TEST_F(AutostartFixture, RegisterCreatesTheEntryStatusReadsItBackAndUnregisterRemovesIt)
{
    auto login = item(makeProgram("bin/velmo"));
    EXPECT_EQ(login.status(), Status::notRegistered);

    login.registerItem();
    EXPECT_EQ(login.entryPath(), root.filePath("config/autostart/app.test.Velmo.desktop"));
    const QString entry = readEntry();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nName=Velmo Rire\n")) << "named as the menu entry and the windows are";
    EXPECT_TRUE(entry.contains("\nExec=" + root.filePath("bin/velmo") + "\n"));
    // Once the program is gone (the package removed), desktops skip the entry.
    EXPECT_TRUE(entry.contains("\nTryExec=" + root.filePath("bin/velmo") + "\n"));
    EXPECT_EQ(login.status(), Status::enabled);

    login.unregisterItem();
    EXPECT_FALSE(QFile::exists(login.entryPath()));
    EXPECT_EQ(login.status(), Status::notRegistered);
    // Unregistering when no entry exists must not throw, so it can be called repeatedly.
    login.unregisterItem(); // nothing left to remove: still fine
}

TEST_F(AutostartFixture, APathWithSpacesAndPercentIsQuotedAndEscaped)
{
    const QString program = makeProgram("My Apps/Vel%mo");
    auto login = item(program);
    login.registerItem();
    // The space forces the whole path into double quotes, and "%" is doubled because Exec treats
    // it as a field-code marker: "Vel%mo" becomes "Vel%%mo".
    const QString expected = "Exec=\"" + root.filePath("My Apps/Vel%%mo") + "\"\n";
    EXPECT_TRUE(readEntry().contains(expected)) << readEntry().toStdString();
}

TEST(DesktopExecLine, QuotesAndEscapesArguments)
{
    // The expected values are C++ literals of the file text. For `/a"b` the quote gets a backslash
    // inside the quoted argument, and the desktop-file string escape then doubles that backslash.
    // A newline becomes the two characters `\n`. An empty argument becomes `""` so it still counts
    // as an argument.
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"/usr/bin/velmo"}, "/usr/bin/velmo"},
        {{"/opt/my app/velmo", "--flag"}, "\"/opt/my app/velmo\" --flag"},
        {{"/opt/100%/velmo"}, "/opt/100%%/velmo"},
        {{"/a\"b"}, "\"/a\\\\\"b\""},        // quote escaped, then the string escape doubles the backslash
        {{"/a$b"}, "\"/a\\\\$b\""},
        {{"/a`b"}, "\"/a\\\\`b\""},
        {{"/a\\b"}, "\"/a\\\\\\\\b\""},      // a literal backslash takes four
        {{"/a\nb"}, "\"/a\\nb\""},
        {{"/it's"}, "\"/it's\""},
        {{""}, "\"\""},
    };
    for (const auto &[arguments, expected] : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execLine(arguments), expected) << arguments.join(' ').toStdString();
}

TEST_F(AutostartFixture, AnEntrySwitchedOffByTheDesktopNeedsTheUsersApproval)
{
    auto login = item(makeProgram("bin/velmo"));
    // Only `Hidden=true` or `X-GNOME-Autostart-enabled=false` inside `[Desktop Entry]` turns the
    // entry off. The same key in another group, or bytes with no group at all, leave it enabled.
    const std::vector<std::pair<QString, Status>> cases = {
        {"[Desktop Entry]\nExec=velmo\nHidden=true\n", Status::requiresApproval},
        {"[Desktop Entry]\nExec=velmo\nX-GNOME-Autostart-enabled=false\n", Status::requiresApproval},
        {"[Desktop Entry]\nExec=velmo\n[Other]\nHidden=true\n", Status::enabled},
        {"\xff\xfe garbage without groups", Status::enabled},
    };
    for (const auto &[content, status] : cases) {
        QDir().mkpath(root.filePath("config/autostart"));
        QFile file(login.entryPath());
        // Truncate keeps the tail of a longer earlier case from surviving into a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
        file.close();
        EXPECT_EQ(login.status(), status) << content.toStdString();
    }
    login.unregisterItem();
    EXPECT_EQ(login.status(), Status::notRegistered);
}

TEST_F(AutostartFixture, FailuresAreReportedWithAMessage)
{
    auto missing = item(root.filePath("bin/not-there"));
    EXPECT_EQ(missing.status(), Status::notFound);
    EXPECT_THROW(missing.registerItem(), LoginItemError);

    // A file where the autostart folder should be: the folder cannot be made (even as root).
    QFile blocker(root.filePath("config/autostart"));
    QDir().mkpath(root.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto blocked = item(makeProgram("bin/velmo"));
    try {
        blocked.registerItem();
        FAIL() << "expected a failure";
    } catch (const LoginItemError &error) {
        EXPECT_TRUE(error.description().contains(root.filePath("config/autostart"))) << error.what();
    }
}

TEST_F(AutostartFixture, TheConfigurationHomeComesFromTheEnvironment)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath("xdg").toUtf8());
    XdgAutostartLoginItem fromEnvironment({.appId = "app.test.Velmo"});
    EXPECT_EQ(fromEnvironment.entryPath(), root.filePath("xdg/autostart/app.test.Velmo.desktop"));

    qputenv("XDG_CONFIG_HOME", "relative/dir"); // ignored, as the base directory rules say
    EXPECT_EQ(fromEnvironment.entryPath(), QDir::homePath() + "/.config/autostart/app.test.Velmo.desktop");
    // An empty saved value means the variable was unset or empty, so it is removed again.
    qputenv("XDG_CONFIG_HOME", saved);
    if (saved.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");

    EXPECT_TRUE(XdgAutostartLoginItem().entryPath().endsWith("/autostart/" VELMO_APP_ID ".desktop"));
}

TEST_F(AutostartFixture, AnEntryNamingAnotherProgramIsPointedAtThisOneKeepingTheDesktopsSwitch)
{
    auto login = item(makeProgram("installed/velmo"));
    // With no entry, refreshing writes nothing and reports false.
    EXPECT_FALSE(login.refreshProgram()) << "no entry: nothing is made";
    EXPECT_FALSE(QFile::exists(login.entryPath()));

    QDir().mkpath(root.filePath("config/autostart"));
    QFile file(login.entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Velmo\nExec=\"/home/a/Downloads/velmo 0.1/velmo\"\n"
               "TryExec=/home/a/Downloads/velmo 0.1/velmo\n"
               "X-GNOME-Autostart-enabled=false\n[Desktop Action x]\nExec=/elsewhere\n");
    file.close();
    EXPECT_TRUE(login.refreshProgram());
    // Only Exec and TryExec in `[Desktop Entry]` change. The Exec under `[Desktop Action x]` and
    // the switched-off flag stay as they were.
    EXPECT_EQ(readEntry(), "[Desktop Entry]\nType=Application\nName=Velmo\nExec=" + root.filePath("installed/velmo") +
                               "\nTryExec=" + root.filePath("installed/velmo") +
                               "\nX-GNOME-Autostart-enabled=false\n[Desktop Action x]\nExec=/elsewhere\n");
    EXPECT_EQ(login.status(), Status::requiresApproval) << "the user's switch stays off";

    const QDateTime written = QFileInfo(login.entryPath()).lastModified();
    // The modification time does not change, which shows an entry already pointing at this program
    // is not rewritten.
    EXPECT_FALSE(login.refreshProgram()) << "already pointing here";
    EXPECT_EQ(QFileInfo(login.entryPath()).lastModified(), written);
}
