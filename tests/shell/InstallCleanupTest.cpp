// What the clean-up may detach and trash: only this program's own volume and image.
#include "shell/InstallCleanup.h"

#include "support/Printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;

// Each case pairs a context and the volume's top-level entries with the plan expected; a plan
// lists, in order, the loop device to detach, the image to trash, then a folder and an archive,
// and an empty plan touches nothing.
TEST(InstallCleanup, DetachesOnlyAVolumeHoldingNothingButThisBundle)
{
    QTemporaryDir downloads;
    const QString image = downloads.path() + "/Velmo Rire.img";
    // The image must exist as a regular file: the cases with a missing image or a folder in its
    // place still detach the loop device but trash no image.
    QFile(image).open(QIODevice::WriteOnly);
    const InstallContext onImage{"/media/u/VELMO/Velmo Rire", "/dest", QString("/media/u/VELMO"), QString("/dev/loop3"),
                                 image, "app.velmo.Velmo"};
    // Only lost+found and .Trash-1000 may sit beside the bundle; any other entry, hidden or not,
    // empties the plan, as does a bundle below the volume's top level or a volume with no loop
    // device.
    const struct {
        const char *name;
        InstallContext context;
        QStringList entries;
        CleanupPlan plan;
    } cases[] = {
        {"alone on its image", onImage, {"Velmo Rire"}, {QString("/dev/loop3"), image, {}, {}}},
        {"beside file-system artefacts", onImage, {"Velmo Rire", "lost+found", ".Trash-1000"}, {QString("/dev/loop3"), image, {}, {}}},
        {"beside the user's files", onImage, {"Velmo Rire", "Photos"}, {}},
        {"beside a hidden file", onImage, {"Velmo Rire", ".notes"}, {}},
        {"deeper inside the volume",
         {"/media/u/VELMO/apps/Velmo Rire", "/dest", QString("/media/u/VELMO"), QString("/dev/loop3"), image, ""},
         {"apps"},
         {}},
        {"removable disk, no loop device",
         {"/media/u/USB/Velmo Rire", "/dest", QString("/media/u/USB"), std::nullopt, std::nullopt, ""},
         {"Velmo Rire"},
         {}},
        {"image file gone",
         {"/media/u/VELMO/Velmo Rire", "/dest", QString("/media/u/VELMO"), QString("/dev/loop3"),
          QString(downloads.path() + "/gone.img"), ""},
         {"Velmo Rire"},
         {QString("/dev/loop3"), std::nullopt, {}, {}}},
        {"image path is a folder",
         {"/media/u/VELMO/Velmo Rire", "/dest", QString("/media/u/VELMO"), QString("/dev/loop3"), downloads.path(), ""},
         {"Velmo Rire"},
         {QString("/dev/loop3"), std::nullopt, {}, {}}},
        {"download folder", {"/home/u/Downloads/Velmo Rire", "/dest", {}, {}, {}, ""}, {"Velmo Rire"}, {}},
    };
    // The case name goes into the failure message, so a mismatch says which case failed.
    for (const auto &c : cases)
        EXPECT_EQ(planCleanup(c.context, c.entries), c.plan) << c.name;
}

TEST(InstallCleanup, PathsTravelAsArgumentsNeverInTheScript)
{
    // Quotes, $( ), backticks and a semicolon would run as shell code if spliced into the script,
    // so they must reach the shell only as separate arguments.
    const QString image = "/home/u/it's $(rm -rf ~) `x`.img";
    const QString folder = "/home/u/Downloads/velmo \"; rm -rf ~";
    const auto command = cleanupCommand({QString("/dev/loop3"), image, folder, folder + ".tar.gz"}, 4242);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, "/bin/sh");
    // The script is argument 1 and must hold none of the values; from index 3 on, the arguments
    // carry the number, the device, the image, the folder and the archive, in that order.
    ASSERT_EQ(command->arguments.size(), 8);
    EXPECT_EQ(command->arguments[0], "-c");
    EXPECT_FALSE(command->arguments[1].contains("loop3"));
    EXPECT_FALSE(command->arguments[1].contains("4242"));
    EXPECT_FALSE(command->arguments[1].contains("Downloads"));
    EXPECT_EQ(command->arguments.mid(3), (QStringList{"4242", "/dev/loop3", image, folder, folder + ".tar.gz"}));
    // An empty plan yields no command at all.
    EXPECT_FALSE(cleanupCommand({}, 4242));
}

TEST(InstallCleanup, TrashesAnUnpackedFolderOnlyWhenItHoldsNothingButTheBundle)
{
    QTemporaryDir downloads;
    const QString folder = downloads.path() + "/velmo-1.2.0-linux-x86_64";
    const QString archive = folder + ".tar.gz";
    QFile(archive).open(QIODevice::WriteOnly);
    QDir().mkpath(downloads.path() + "/elsewhere");
    // The link resolves to the real archive, yet it must still be refused as the archive to trash.
    QFile::link(archive, downloads.path() + "/link.tar.gz");
    const InstallContext unpacked{folder, "/dest", {}, {}, {}, "app.velmo.Velmo"};
    // The folder is trashed only when the bundle's listing is non-empty and it holds nothing but
    // those entries; the archive must name a regular file, not a link or a folder, in the folder's
    // own parent.
    const QStringList shipped{"velmo", "bundle.json", "icons"};
    const struct {
        const char *name;
        InstallContext context;
        UnpackedBundle bundle;
        CleanupPlan plan;
    } cases[] = {
        {"the folder and its archive", unpacked, {shipped, "velmo-1.2.0-linux-x86_64.tar.gz", {}}, {{}, {}, folder, archive}},
        {"archive not beside it", unpacked, {shipped, "velmo-9.tar.gz", {}}, {{}, {}, folder, {}}},
        {"archive named outside the folder's parent", unpacked, {shipped, "../elsewhere.tar.gz", {}}, {{}, {}, folder, {}}},
        {"archive name is not an archive", unpacked, {shipped, "elsewhere", {}}, {{}, {}, folder, {}}},
        {"archive is a link", unpacked, {shipped, "link.tar.gz", {}}, {{}, {}, folder, {}}},
        {"the user's file inside", unpacked, {{"velmo", "bundle.json", "notes.txt"}, "velmo-1.2.0-linux-x86_64.tar.gz", {}}, {}},
        {"unpacked straight into a user folder", unpacked, {shipped, "velmo-1.2.0-linux-x86_64.tar.gz", {folder + "/"}}, {}},
        {"nothing listed", unpacked, {{}, "", {}}, {}},
    };
    // No volume entries are passed, and the context names no volume, loop device or image, so only
    // the folder and archive can be planned.
    for (const auto &c : cases)
        EXPECT_EQ(planCleanup(c.context, {}, c.bundle), c.plan) << c.name;
}
