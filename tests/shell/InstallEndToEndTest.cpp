// The self-installing bundle on real folders with the real program: a bundle unpacked in
// the downloads folder installs itself into the per-user place, starts the installed copy
// and trashes the download; a newer bundle replaces a running older copy, which quits
// when asked; an older bundle neither replaces nor stops a newer one; a copy that fails
// half way puts the old one back; a loop-mounted image is unmounted, detached and
// trashed. The desktop's launchers follow the copy that runs, and only that one. Every
// program runs in a scratch home; the test ends every process it started.
#include "shell/RunningCopies.h"
#include "shell/SingleInstance.h"

#include "support/EventLoop.h"
#include "support/RequiredService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// A guard against a hang only. The program copies itself (over 100 MB in a sanitizer build)
// and starts a second Qt process: on a busy two-core machine with a shared disk, one
// install under AddressSanitizer took longer than a minute.
constexpr int programLimitMs = 180000;

QByteArray readAllOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// Runs a tool to its end; its exit status, or -1.
int runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(programLimitMs) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

struct RealInstallTest : ::testing::Test {
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> programs;
    QStringList programOutput;
    // The desktop's system-wide data folders ($XDG_DATA_DIRS); empty: its default.
    QStringList dataFolders;

    QString dataHome() const { return home.path() + "/.local/share"; }
    QString configHome() const { return home.path() + "/.config"; }
    QString runtimeDir() const { return home.path() + "/run"; }
    QString downloads() const { return home.path() + "/Downloads"; }
    QString place() const { return dataHome() + "/app.velmo.Velmo/VelmoRire"; }
    QString installed() const { return place() + "/velmo"; }
    QString trashed(const QString &name) const { return dataHome() + "/Trash/files/" + name; }
    QString urlEntry() const { return dataHome() + "/applications/app.velmo.Velmo.desktop"; }
    QString autostartEntry() const { return configHome() + "/autostart/app.velmo.Velmo.desktop"; }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(downloads());
    }

    void TearDown() override
    {
        for (const auto &program : programs) {
            if (program->state() != QProcess::NotRunning) {
                program->terminate();
                if (!program->waitForFinished(10000))
                    program->kill();
                program->waitForFinished(5000);
            }
        }
        // The copies the installer started on their own: found by their program inside
        // this test's home, which nothing else runs.
        ProcRunningCopies running(runtimeDir() + "/none");
        while (const std::optional<qint64> pid = running.find(installed())) {
            ::kill(pid_t(*pid), SIGTERM);
            if (!waitUntil([&] { return !running.isRunning(*pid); }, 10000))
                ::kill(pid_t(*pid), SIGKILL);
            waitUntil([&] { return !running.isRunning(*pid); }, 5000);
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", dataHome());
        environment.insert("XDG_CONFIG_HOME", configHome());
        environment.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        environment.insert("XDG_RUNTIME_DIR", runtimeDir());
        if (dataFolders.isEmpty())
            environment.remove("XDG_DATA_DIRS");
        else
            environment.insert("XDG_DATA_DIRS", dataFolders.join(':'));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("VELMO_INSTALL_PREFLIGHT_DISABLED");
        environment.remove("VELMO_INSTALL_PREFLIGHT_FORCE");
        // Nothing outside this machine is asked anything.
        environment.insert("VELMO_API_BASE_URL", "127.0.0.1:9");
        environment.insert("VELMO_AUTH_URL", "127.0.0.1:9");
#ifdef VELMO_LSAN_OPTIONS
        // The app's views leave Qt Quick's caches filled at exit, as the view tests do.
        environment.insert("LSAN_OPTIONS", VELMO_LSAN_OPTIONS);
#endif
        return environment;
    }

    // A bundle folder holding the program of this build as version `version`.
    void makeBundle(const QString &folder, const QString &version)
    {
        QDir().mkpath(folder + "/icons");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_EXECUTABLE), folder + "/velmo"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_BUNDLE_ICON), folder + "/icons/app.velmo.Velmo.svg"));
        const QJsonObject meta{{"identifier", "app.velmo.Velmo"},
                               {"version", version},
                               {"archive", QFileInfo(folder).fileName() + ".tar.gz"}};
        writeText(folder + "/bundle.json", QJsonDocument(meta).toJson());
    }

    // An unpacked download: the folder and the archive it came in.
    QString download(const QString &version)
    {
        const QString name = "velmo-" + version + "-linux-x86_64";
        makeBundle(downloads() + '/' + name, version);
        writeText(downloads() + '/' + name + ".tar.gz", QByteArray("\x1f\x8b\x08\x00", 4));
        return downloads() + '/' + name;
    }

    QProcess &start(const QString &program) { return start(program, environment()); }
    QProcess &start(const QString &program, const QProcessEnvironment &with)
    {
        programs.push_back(std::make_unique<QProcess>());
        QProcess &process = *programs.back();
        process.setProcessEnvironment(with);
        // Into a file, not a pipe: the copy an installer starts keeps writing to it after
        // the installer ended, and a pipe closed by then would end that copy.
        const QString log = home.path() + QStringLiteral("/program-%1.log").arg(programs.size());
        process.setProperty("log", log);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(log);
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
        return process;
    }

    // What `process` wrote so far, kept for the failure messages.
    QString outputOf(QProcess &process) { return QString::fromUtf8(readAllOf(process.property("log").toString())); }

    bool waitForOutput(QProcess &process, const QString &text)
    {
        return waitUntil([&] { return outputOf(process).contains(text); }, programLimitMs);
    }

    bool waitToEnd(QProcess &process)
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, programLimitMs);
    }

    std::optional<qint64> runningCopy(const QString &program)
    {
        return ProcRunningCopies(runtimeDir() + "/none").find(program);
    }

    QString versionAt(const QString &bundle)
    {
        return QJsonDocument::fromJson(readAllOf(bundle + "/bundle.json")).object().value("version").toString();
    }

    // The Exec line of a desktop entry, without the key.
    QString execOf(const QString &entry)
    {
        for (const QString &line : QString::fromUtf8(readAllOf(entry)).split('\n')) {
            if (line.startsWith("Exec="))
                return line.mid(5);
        }
        return {};
    }

    // A copy as the package manager installs it: <prefix>/bin/velmo beside the package's
    // desktop entry, in a folder the desktop reads.
    QString packageProgram() const { return home.path() + "/usr/bin/velmo"; }
    void installPackage()
    {
        dataFolders = QStringList{home.path() + "/usr/share", "/usr/local/share", "/usr/share"};
        QDir().mkpath(home.path() + "/usr/bin");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_EXECUTABLE), packageProgram()));
        writeText(home.path() + "/usr/share/applications/app.velmo.Velmo.desktop",
                  "[Desktop Entry]\nType=Application\nName=Velmo Rire\nExec=velmo %u\nKeywords=dictation;\n"
                  "MimeType=x-scheme-handler/velmo;\n");
    }

    // A copy already in its place, as version `version`.
    void installAs(const QString &version) { makeBundle(place(), version); }

    // Whether the installed copy runs for real: it points the launchers at itself only
    // after it listens for later starts. Its log says less: an installer writes "Session
    // restored" into the same log before the copy it starts has said anything.
    bool waitUntilTheInstalledCopyListens()
    {
        return waitUntil([&] { return execOf(urlEntry()).contains(installed()); }, programLimitMs);
    }

    // Starts the installed copy and waits until it runs for real.
    QProcess &startInstalled()
    {
        QProcess &copy = start(installed());
        EXPECT_TRUE(waitUntilTheInstalledCopyListens()) << outputOf(copy).toStdString();
        return copy;
    }

    // Launchers left by an earlier copy that ran from `program`.
    void launchersPointAt(const QString &program)
    {
        const QByteArray exec = "Exec=\"" + program.toUtf8() + "\"";
        writeText(urlEntry(), "[Desktop Entry]\nType=Application\nName=Velmo Rire\n" + exec +
                                  " %u\nMimeType=x-scheme-handler/velmo;\n");
        writeText(autostartEntry(), "[Desktop Entry]\nType=Application\nName=Velmo\n" + exec +
                                        "\nX-GNOME-Autostart-enabled=true\n");
    }
};

} // namespace

TEST_F(RealInstallTest, UnpackedArchiveInstallsItselfStartsTheInstalledCopyAndTrashesTheDownload)
{
    const QString bundle = download("1.2.0");
    launchersPointAt(home.path() + "/old place/velmo");
    QProcess &installer = start(bundle + "/velmo");
    ASSERT_TRUE(waitToEnd(installer)) << outputOf(installer).toStdString();
    EXPECT_EQ(installer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(installer.exitCode(), 0) << outputOf(installer).toStdString();
    EXPECT_EQ(versionAt(place()), "1.2.0");
    EXPECT_TRUE(QFileInfo(installed()).isExecutable());
    EXPECT_EQ(QDir(QFileInfo(place()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"VelmoRire"})
        << "no staging or backup folder is left";

    // The installed copy runs, and the menu entry, the URL handler and the autostart
    // entry start it.
    ASSERT_TRUE(waitUntil([&] { return runningCopy(installed()).has_value(); }, programLimitMs));
    // No quotes and no white space: xdg-open without a known desktop takes the Exec line's
    // first word as the program.
    const QString exec = installed();
    ASSERT_FALSE(exec.contains(' '));
    ASSERT_TRUE(waitUntil([&] { return execOf(urlEntry()) == exec + " %u"; }, programLimitMs)) << execOf(urlEntry()).toStdString();
    EXPECT_TRUE(readAllOf(urlEntry()).contains("\nIcon=" + place().toUtf8() + "/icons/app.velmo.Velmo.svg\n"));
    // The autostart entry is rewritten after the URL handler's.
    EXPECT_TRUE(waitUntil([&] { return execOf(autostartEntry()) == exec; }, programLimitMs))
        << execOf(autostartEntry()).toStdString();
    EXPECT_EQ(runTool("desktop-file-validate", {urlEntry()}), 0) << readAllOf(urlEntry()).toStdString();
    EXPECT_EQ(runTool("desktop-file-validate", {autostartEntry()}), 0) << readAllOf(autostartEntry()).toStdString();

    // The download, folder and archive, is in the desktop's trash.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(bundle) && !QFileInfo::exists(bundle + ".tar.gz"); },
                          programLimitMs));
    EXPECT_TRUE(QFileInfo(trashed("velmo-1.2.0-linux-x86_64") + "/bundle.json").isFile());
    EXPECT_TRUE(QFileInfo(trashed("velmo-1.2.0-linux-x86_64.tar.gz")).isFile());
}

TEST_F(RealInstallTest, CallbackUrlOpenedWithoutAKnownDesktopReachesTheInstalledCopy)
{
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    if (xdgOpen.isEmpty())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("xdg-open (xdg-utils) is not installed");
    QProcess &installer = start(download("1.2.0") + "/velmo");
    ASSERT_TRUE(waitToEnd(installer)) << outputOf(installer).toStdString();
    // The installed copy writes into the installer's log. It answers later starts once it
    // has made itself the scheme's handler.
    ASSERT_TRUE(waitUntil([&] { return readAllOf(configHome() + "/mimeapps.list").contains("x-scheme-handler/velmo=app.velmo.Velmo.desktop"); },
                          programLimitMs));

    // As openbox, i3 or a browser would: xdg-open's generic mode, no desktop named.
    QProcessEnvironment plain = environment();
    for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
                                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DESKTOP"})
        plain.remove(variable);
    plain.insert("BROWSER", "false");
    if (plain.value("DISPLAY").isEmpty())
        plain.insert("DISPLAY", ":0"); // xdg-open asks for a display before it looks at schemes
    QProcess open;
    open.setProcessEnvironment(plain);
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start(xdgOpen, {"velmo://auth/callback?code=test"});
    ASSERT_TRUE(open.waitForFinished(programLimitMs));
    ASSERT_EQ(open.exitCode(), 0) << open.readAll().toStdString() << readAllOf(urlEntry()).toStdString();
    EXPECT_TRUE(waitForOutput(installer, "A later start handed over 1 URL(s)")) << outputOf(installer).toStdString();
}

TEST_F(RealInstallTest, WithoutAQtQuickModuleTheArchiveSaysWhichAndChangesNothing)
{
    // The system's QML modules as they are without qml6-module-qtquick-controls: a copy of
    // the import folder holding everything else, named in a qt.conf beside the program.
    const QString systemImports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    const QString imports = home.path() + "/qml";
    QDir().mkpath(imports + "/QtQuick");
    for (const QString &entry : QDir(systemImports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != "QtQuick")
            ASSERT_TRUE(QFile::link(systemImports + '/' + entry, imports + '/' + entry));
    for (const QString &entry : QDir(systemImports + "/QtQuick").entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != "Controls")
            ASSERT_TRUE(QFile::link(systemImports + "/QtQuick/" + entry, imports + "/QtQuick/" + entry));
    const QString bundle = download("1.2.0");
    writeText(bundle + "/qt.conf", "[Paths]\nPrefix=" + QLibraryInfo::path(QLibraryInfo::PrefixPath).toUtf8() +
                                       "\nLibraries=" + QLibraryInfo::path(QLibraryInfo::LibrariesPath).toUtf8() +
                                       "\nPlugins=" + QLibraryInfo::path(QLibraryInfo::PluginsPath).toUtf8() +
                                       "\nQmlImports=" + imports.toUtf8() + "\nQml2Imports=" + imports.toUtf8() + "\n");
    const QStringList homeBefore = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QProcess &archive = start(bundle + "/velmo");
    ASSERT_TRUE(waitToEnd(archive)) << outputOf(archive).toStdString();
    EXPECT_EQ(archive.exitCode(), 1);
    EXPECT_TRUE(outputOf(archive).contains("the Qt Quick module QtQuick.Controls is missing")) << outputOf(archive).toStdString();
    EXPECT_TRUE(outputOf(archive).contains("sudo apt install qml6-module-qtquick-controls")) << outputOf(archive).toStdString();
    // Nothing installed, registered or written.
    EXPECT_FALSE(QFileInfo::exists(dataHome()));
    EXPECT_FALSE(QFileInfo::exists(configHome()));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), homeBefore.size() + 1)
        << "only the program's log";
    EXPECT_TRUE(QFileInfo(bundle + "/velmo").isFile()) << "nothing is trashed";
}

TEST_F(RealInstallTest, NewerArchiveReplacesARunningOlderCopyWhichQuitsWhenAsked)
{
    installAs("1.0.0");
    QProcess &older = startInstalled();
    const qint64 olderPid = older.processId();
    // Running, as a copy is when a newer one arrives: a copy still building its first
    // window (seconds under AddressSanitizer on a busy machine) cannot answer within the
    // five seconds an installer gives it, and is rightly stopped by signal instead.
    ASSERT_TRUE(waitForOutput(older, "Session restored")) << outputOf(older).toStdString();

    const QString bundle = download("1.2.0");
    QProcess &installer = start(bundle + "/velmo");
    ASSERT_TRUE(waitToEnd(older)) << outputOf(installer).toStdString();
    EXPECT_EQ(older.exitCode(), 0);
    EXPECT_TRUE(outputOf(older).contains("A copy installing itself asked this one to quit")) << outputOf(older).toStdString();
    ASSERT_TRUE(waitToEnd(installer)) << outputOf(installer).toStdString();
    EXPECT_EQ(installer.exitCode(), 0) << outputOf(installer).toStdString();

    EXPECT_EQ(versionAt(place()), "1.2.0");
    std::optional<qint64> newer;
    ASSERT_TRUE(waitUntil([&] { return (newer = runningCopy(installed())).has_value(); }, programLimitMs));
    EXPECT_NE(*newer, olderPid);
    EXPECT_NE(*newer, installer.processId());
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(bundle); }, programLimitMs));
}

// Earlier builds installed into ".../Velmo Rire": a running copy from there quits, and the
// new copy takes its place and its launchers.
TEST_F(RealInstallTest, ACopyInTheEarlierFolderIsClosedAndReplaced)
{
    const QString earlier = QFileInfo(place()).absolutePath() + "/Velmo Rire";
    makeBundle(earlier, "1.0.0");
    // As an earlier build, which took that folder for its place.
    QProcessEnvironment asInstalled = environment();
    asInstalled.insert("VELMO_INSTALL_PREFLIGHT_DISABLED", "1");
    QProcess &older = start(earlier + "/velmo", asInstalled);
    ASSERT_TRUE(waitForOutput(older, "Session restored")) << outputOf(older).toStdString();

    QProcess &installer = start(download("1.2.0") + "/velmo");
    ASSERT_TRUE(waitToEnd(older)) << outputOf(installer).toStdString();
    EXPECT_TRUE(outputOf(older).contains("A copy installing itself asked this one to quit")) << outputOf(older).toStdString();
    ASSERT_TRUE(waitToEnd(installer)) << outputOf(installer).toStdString();
    EXPECT_EQ(installer.exitCode(), 0) << outputOf(installer).toStdString();
    EXPECT_FALSE(QFileInfo::exists(earlier));
    ASSERT_TRUE(waitUntil([&] { return runningCopy(installed()).has_value(); }, programLimitMs));
    EXPECT_TRUE(waitUntil([&] { return execOf(urlEntry()) == installed() + " %u"; }, programLimitMs))
        << execOf(urlEntry()).toStdString();
}

TEST_F(RealInstallTest, OlderArchiveNeitherReplacesNorStopsANewerCopy)
{
    installAs("1.2.0");
    QProcess &newer = startInstalled();
    const QString bundle = download("1.0.0");
    QProcess &installer = start(bundle + "/velmo");
    ASSERT_TRUE(waitForOutput(installer, "Install did not finish")) << outputOf(installer).toStdString();
    EXPECT_TRUE(outputOf(installer).contains("A newer Velmo Rire (version 1.2.0) is already installed in"));
    EXPECT_EQ(installer.state(), QProcess::Running) << "the window waits for the user";
    EXPECT_EQ(newer.state(), QProcess::Running);
    EXPECT_FALSE(outputOf(newer).contains("asked this one to quit"));
    EXPECT_EQ(versionAt(place()), "1.2.0");
    EXPECT_TRUE(QFileInfo(bundle + "/velmo").isFile()) << "nothing is trashed";
    EXPECT_TRUE(execOf(urlEntry()).contains(installed()));
}

TEST_F(RealInstallTest, CopyFailingHalfWayLeavesTheOldCopyAndTheLaunchersAsTheyWere)
{
    if (::geteuid() != 0)
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("mounting a small file system for the install place needs root");
    // The install place on a file system with room for one copy, not two.
    const qint64 programSize = QFileInfo(QStringLiteral(VELMO_EXECUTABLE)).size();
    const QString placeParent = QFileInfo(place()).absolutePath();
    QDir().mkpath(placeParent);
    ASSERT_EQ(runTool("mount", {"-t", "tmpfs", "-o", QString("size=%1").arg(programSize * 3 / 2), "velmo-test", placeParent}), 0);
    const auto unmount = qScopeGuard([&] { runTool("umount", {placeParent}); });
    installAs("1.0.0");
    launchersPointAt(installed());
    const QByteArray urlEntryBefore = readAllOf(urlEntry());
    const QByteArray autostartBefore = readAllOf(autostartEntry());

    const QString bundle = download("1.2.0");
    QProcess &installer = start(bundle + "/velmo");
    ASSERT_TRUE(waitForOutput(installer, "Install did not finish")) << outputOf(installer).toStdString();
    // The real cause and the real place.
    EXPECT_TRUE(outputOf(installer).contains("could not finish installing: there is not enough free space in "
                                             "~/.local/share/app.velmo.Velmo"))
        << outputOf(installer).toStdString();
    EXPECT_EQ(versionAt(place()), "1.0.0");
    EXPECT_EQ(QFileInfo(installed()).size(), programSize);
    EXPECT_EQ(QDir(placeParent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"VelmoRire"})
        << "the staging copy is gone";
    EXPECT_FALSE(runningCopy(installed()));
    EXPECT_EQ(readAllOf(urlEntry()), urlEntryBefore);
    EXPECT_EQ(readAllOf(autostartEntry()), autostartBefore);
    EXPECT_TRUE(QFileInfo(bundle + "/velmo").isFile());

    installer.terminate();
    ASSERT_TRUE(waitToEnd(installer));
}

TEST_F(RealInstallTest, LaunchersFollowTheInstalledCopyWhenItMoved)
{
    // An earlier copy ran from another place; this one is where the data folder now says.
    launchersPointAt(home.path() + "/old data/app.velmo.Velmo/Velmo Rire/velmo");
    installAs("1.2.0");
    startInstalled();
    EXPECT_EQ(execOf(urlEntry()), installed() + " %u");
    ASSERT_TRUE(waitUntil([&] { return execOf(autostartEntry()) == installed(); }, programLimitMs))
        << execOf(autostartEntry()).toStdString();
}

TEST_F(RealInstallTest, ImageIsUnmountedDetachedAndTrashedOnceInstalled)
{
    if (::geteuid() != 0 || !QFileInfo::exists("/dev/loop-control"))
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("attaching a loop device needs root and /dev/loop-control");
    // An ext4 image in the downloads folder holding the bundle alone, attached and mounted.
    const QString image = downloads() + "/Velmo Rire.img";
    const qint64 programSize = QFileInfo(QStringLiteral(VELMO_EXECUTABLE)).size();
    ASSERT_TRUE(QFile(image).open(QIODevice::WriteOnly));
    // Room for the program (well over 100 MB in a debug or sanitizer build) and ext4's own
    // tables and journal, with no blocks kept back for root.
    ASSERT_TRUE(QFile(image).resize(programSize * 5 / 4 + 32 * 1024 * 1024));
    ASSERT_EQ(runTool("mkfs.ext4", {"-q", "-F", "-m", "0", image}), 0);
    QProcess attach;
    attach.start("losetup", {"--find", "--show", image});
    ASSERT_TRUE(attach.waitForFinished(programLimitMs) && attach.exitCode() == 0) << attach.readAllStandardError().toStdString();
    const QString device = QString::fromUtf8(attach.readAllStandardOutput()).trimmed();
    const QString bound = "/sys/block/" + QFileInfo(device).fileName() + "/loop";
    const QString volume = home.path() + "/media/VELMO";
    QDir().mkpath(volume);
    const auto detach = qScopeGuard([&] {
        runTool("umount", {volume});
        if (QFileInfo::exists(bound) && readAllOf(bound + "/backing_file").trimmed() == image.toUtf8())
            runTool("losetup", {"-d", device});
    });
    ASSERT_EQ(runTool("mount", {device, volume}), 0);
    QDir(volume + "/lost+found").removeRecursively();
    makeBundle(volume + "/Velmo Rire", "1.2.0");

    QProcess &installer = start(volume + "/Velmo Rire/velmo");
    ASSERT_TRUE(waitToEnd(installer)) << outputOf(installer).toStdString();
    EXPECT_EQ(installer.exitCode(), 0) << outputOf(installer).toStdString();
    EXPECT_EQ(versionAt(place()), "1.2.0");
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(bound); }, programLimitMs)) << "the loop device is detached";
    EXPECT_FALSE(readAllOf("/proc/self/mountinfo").contains(volume.toUtf8()));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(trashed("Velmo Rire.img")).isFile(); }, programLimitMs));
    EXPECT_FALSE(QFileInfo::exists(image));
}

TEST_F(RealInstallTest, PackageCopyLeavesTheMenuEntryAndTheUrlHandlerToThePackage)
{
    installPackage();
    // Left by an earlier build of the package's program.
    launchersPointAt(packageProgram());
    QProcess &packaged = start(packageProgram());
    ASSERT_TRUE(waitForOutput(packaged, "Session restored")) << outputOf(packaged).toStdString();
    EXPECT_FALSE(QFileInfo::exists(urlEntry())) << "the package's entry is no longer hidden";
    EXPECT_FALSE(QFileInfo::exists(configHome() + "/mimeapps.list"));
    EXPECT_EQ(execOf(autostartEntry()), packageProgram()) << "launch at login starts the package's program";
}

// `cmake --install` to a prefix the desktop does not read (like /opt/velmo): its entry
// there is no menu entry and no URL handler, so the copy writes the user's own, with the
// icon the install put beside it.
TEST_F(RealInstallTest, APrefixInstallTheDesktopDoesNotReadMakesTheUsersMenuEntryAndUrlHandler)
{
    const QString prefix = home.path() + "/opt/velmo";
    ASSERT_EQ(runTool("cmake", {"--install", VELMO_BUILD_DIR, "--prefix", prefix, "--component", "system"}), 0);
    const QString program = prefix + "/bin/velmo";
    ASSERT_TRUE(QFileInfo(prefix + "/share/applications/app.velmo.Velmo.desktop").isFile());
    ASSERT_FALSE(program.contains(' '));

    QProcess &copy = start(program);
    ASSERT_TRUE(waitUntil([&] { return execOf(urlEntry()) == program + " %u"; }, programLimitMs))
        << outputOf(copy).toStdString();
    EXPECT_TRUE(readAllOf(urlEntry()).contains("\nIcon=" + prefix.toUtf8() + "/share/icons/hicolor/scalable/apps/app.velmo.Velmo.svg\n"))
        << readAllOf(urlEntry()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return readAllOf(configHome() + "/mimeapps.list").contains("x-scheme-handler/velmo=app.velmo.Velmo.desktop"); },
                          programLimitMs));
    EXPECT_EQ(runTool("desktop-file-validate", {urlEntry()}), 0) << readAllOf(urlEntry()).toStdString();
}

// Both copies: the one installed for this user runs. An archive closes a running package
// copy and starts its own; the package's program then hands its starts to that one.
TEST_F(RealInstallTest, WithAPackageCopyAndAnArchiveCopyTheArchiveCopyRuns)
{
    installPackage();
    QProcess &packaged = start(packageProgram());
    ASSERT_TRUE(waitForOutput(packaged, "Session restored")) << outputOf(packaged).toStdString();

    QProcess &installer = start(download("1.2.0") + "/velmo");
    ASSERT_TRUE(waitToEnd(packaged)) << outputOf(installer).toStdString();
    EXPECT_TRUE(outputOf(packaged).contains("A copy installing itself asked this one to quit")) << outputOf(packaged).toStdString();
    ASSERT_TRUE(waitToEnd(installer)) << outputOf(installer).toStdString();
    EXPECT_EQ(installer.exitCode(), 0);
    // A later start that came before the installed copy listens would take its place, and
    // the slower copy would hand over to it: the later start is made once it listens.
    ASSERT_TRUE(waitUntilTheInstalledCopyListens()) << outputOf(installer).toStdString();

    QProcess &again = start(packageProgram());
    ASSERT_TRUE(waitToEnd(again)) << outputOf(again).toStdString();
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(outputOf(again).contains("Starting the copy installed for this user instead")) << outputOf(again).toStdString();
    EXPECT_TRUE(waitForOutput(installer, "A later start handed over 0 URL(s)")) << outputOf(installer).toStdString();
    EXPECT_FALSE(runningCopy(packageProgram()));
}
