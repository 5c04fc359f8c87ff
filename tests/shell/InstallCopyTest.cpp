// Putting the bundle into place on a real folder: what is replaced, what is refused, and
// where everything is after each step fails.
#include "shell/InstallCopy.h"

#include "support/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

const QString app = QStringLiteral("app.velmo.Velmo");

struct InstallCopyTest : ::testing::Test {
    QTemporaryDir root;
    QString source() const { return root.path() + "/media/Velmo Rire"; }
    QString place() const { return root.path() + "/apps"; }
    QString destination() const { return place() + "/Velmo Rire"; }
    InstallContext context() const { return {source(), destination(), {}, {}, {}, app}; }

    static void makeBundle(const QString &path, const QString &identifier, const QString &version, const QByteArray &body)
    {
        QDir().mkpath(path + "/lib");
        QFile meta(path + "/bundle.json");
        meta.open(QIODevice::WriteOnly);
        meta.write(QJsonDocument(QJsonObject{{"identifier", identifier}, {"version", version}}).toJson());
        QFile exe(path + "/velmo");
        exe.open(QIODevice::WriteOnly);
        exe.write(body);
        QFile lib(path + "/lib/part");
        lib.open(QIODevice::WriteOnly);
        lib.write("part");
    }
    static QByteArray body(const QString &bundle)
    {
        QFile exe(bundle + "/velmo");
        return exe.open(QIODevice::ReadOnly) ? exe.readAll() : QByteArray("(missing)");
    }
    // Everything in the place's folder, hidden names included.
    QStringList placeEntries() const
    {
        return QDir(place()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        makeBundle(source(), app, "1.2.0", "new");
        QDir().mkpath(place());
    }
};

} // namespace

TEST_F(InstallCopyTest, CopiesIntoAnEmptyPlace)
{
    EXPECT_FALSE(installCopy(context(), app, "1.2.0"));
    EXPECT_EQ(body(destination()), "new");
    EXPECT_TRUE(QFile::exists(destination() + "/lib/part"));
    EXPECT_EQ(placeEntries(), QStringList{"Velmo Rire"}); // nothing left beside it
    EXPECT_EQ(body(source()), "new");                     // the started copy stays
}

TEST_F(InstallCopyTest, ReplacesAnOlderOrEqualCopyOfThisApp)
{
    for (const char *installed : {"1.1.9", "1.2.0"}) {
        makeBundle(destination(), app, installed, "old");
        EXPECT_FALSE(installCopy(context(), app, "1.2.0")) << installed;
        EXPECT_EQ(body(destination()), "new");
        EXPECT_EQ(placeEntries(), QStringList{"Velmo Rire"});
    }
}

TEST_F(InstallCopyTest, RefusesWhatIsNotThisAppOrIsNewer)
{
    const struct {
        const char *name;
        std::function<void()> setUp;
        InstallErrorKind kind;
    } cases[] = {
        {"another app", [&] { makeBundle(destination(), "org.example.other", "1.0", "other"); },
         InstallErrorKind::destinationIsNotVelmoDira},
        {"no metadata", [&] { QDir().mkpath(destination()); }, InstallErrorKind::destinationIsNotVelmoDira},
        {"no identifier", [&] { makeBundle(destination(), "", "1.0", "other"); },
         InstallErrorKind::destinationIsNotVelmoDira},
        // An older build never silently replaces a newer one.
        {"a newer build", [&] { makeBundle(destination(), app, "1.10.0", "newer"); },
         InstallErrorKind::destinationIsNewer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(destination()).removeRecursively();
        c.setUp();
        const QByteArray before = body(destination());
        const auto error = installCopy(context(), app, "1.2.0");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        EXPECT_EQ(body(destination()), before); // untouched
        EXPECT_EQ(placeEntries(), QStringList{"Velmo Rire"});
    }
    EXPECT_EQ(installFailureMessage({InstallErrorKind::destinationIsNewer, {}, std::nullopt, "1.10.0"}, "~/apps", "velmo-1.2.0"),
              "A newer Velmo Rire (version 1.10.0) is already installed in ~/apps. Open that one, or move it aside "
              "first to install this older one.");
}

TEST_F(InstallCopyTest, UnwritablePlaceIsReported)
{
    QFile blocker(root.path() + "/file");
    blocker.open(QIODevice::WriteOnly);
    InstallContext blocked = context();
    blocked.destinationBundlePath = root.path() + "/file/Velmo Rire";
    const auto error = installCopy(blocked, app, "1.2.0");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, InstallErrorKind::applicationsNotWritable);
}

// Each step that changes the disk fails once; the folder must hold the old copy (or
// nothing, when there was none) and no temporary names, or tell where the old copy is.
TEST_F(InstallCopyTest, EachFailingStepLeavesTheOldCopyInPlaceOrSaysWhereItIs)
{
    const struct {
        const char *name;
        bool copyFails;
        int failingRename; // 1: set the old copy aside, 2: move the new one in, 3: move the old one back
        QByteArray installed;
        bool backupKept;
    } cases[] = {
        {"copy", true, 0, "old", false},
        {"set aside", false, 1, "old", false},
        {"move in", false, 2, "old", false},
        {"move in, then move back", false, 3, "(missing)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(place()).removeRecursively();
        makeBundle(destination(), app, "1.0.0", "old");
        InstallFileOperations files = realFileOperations();
        const InstallFileOperations real = realFileOperations();
        int renames = 0;
        if (c.copyFails)
            files.copyTree = [](const QString &, const QString &) { return std::optional<QString>("disk full"); };
        files.rename = [&](const QString &from, const QString &to) {
            ++renames;
            if (renames == c.failingRename || (c.failingRename == 3 && renames == 2))
                return false;
            return real.rename(from, to);
        };
        const auto error = installCopy(context(), app, "1.2.0", files);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, InstallErrorKind::other);
        EXPECT_EQ(body(destination()), c.installed);
        EXPECT_EQ(error->keptBackupPath.has_value(), c.backupKept);
        if (c.backupKept) {
            EXPECT_EQ(body(*error->keptBackupPath), "old");
            EXPECT_TRUE(installFailureMessage(*error, "~/apps", "velmo-1.2.0").contains(*error->keptBackupPath));
            EXPECT_EQ(placeEntries().size(), 1); // the kept copy only: the staging copy is gone
        } else {
            EXPECT_EQ(placeEntries(), QStringList{"Velmo Rire"});
        }
    }
}

// Earlier builds installed into a folder whose name had a space: once the new copy is in
// place, such a copy of this app goes; anything else under that name stays.
TEST_F(InstallCopyTest, ACopyInTheEarlierFolderIsReplacedOnlyWhenItIsThisApp)
{
    const QString earlier = place() + "/Velmo Rire";
    const InstallContext renamed{source(), place() + "/VelmoRire", {}, {}, {}, app};
    for (const QString &identifier : {app, QString("com.example.Other")}) {
        SCOPED_TRACE(identifier.toStdString());
        QDir(place()).removeRecursively();
        makeBundle(earlier, identifier, "1.0.0", "old");
        ASSERT_FALSE(installCopy(renamed, app, "1.2.0"));
        EXPECT_EQ(body(place() + "/VelmoRire"), "new");
        EXPECT_EQ(QFileInfo::exists(earlier), identifier != app);
    }
}

// A copy that fails for want of room says so, with the room it needs; with room to spare
// the same failure stays a plain one.
TEST_F(InstallCopyTest, CopyWithoutRoomSaysTheDiskIsFull)
{
    makeBundle(destination(), app, "1.0.0", "old");
    for (const qint64 free : {qint64(4), qint64(1) << 40}) {
        InstallFileOperations files = realFileOperations();
        files.copyTree = [](const QString &, const QString &) { return std::optional<QString>("cannot copy velmo"); };
        files.freeSpace = [free](const QString &) { return std::optional<qint64>(free); };
        const auto error = installCopy(context(), app, "1.2.0", files);
        ASSERT_TRUE(error);
        if (free > 4) {
            EXPECT_EQ(error->kind, InstallErrorKind::other);
            continue;
        }
        EXPECT_EQ(error->kind, InstallErrorKind::noSpaceLeft);
        EXPECT_EQ(error->neededBytes, QByteArray("new").size() + QByteArray("part").size() + QFile(source() + "/bundle.json").size());
        EXPECT_EQ(body(destination()), "old");
        EXPECT_EQ(installFailureMessage(*error, "~/apps", "velmo-1.2.0"),
                  "Velmo Rire could not finish installing: there is not enough free space in ~/apps (it needs 1 MB). "
                  "Free some space, then try again.");
    }
}

TEST(InstallVersions, CompareDotted)
{
    EXPECT_EQ(compareVersions("1.2.0", "1.10.0"), -1);
    EXPECT_EQ(compareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(compareVersions("2.0", "1.99.99"), 1);
}
