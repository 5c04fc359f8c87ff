// What the clean-up may detach and trash: only this program's own volume and image.
#include "shell/InstallCleanup.h"

#include "support/Printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;

TEST(InstallCleanup, DetachesOnlyAVolumeHoldingNothingButThisBundle)
{
    QTemporaryDir downloads;
    const QString image = downloads.path() + "/Velmo Rire.img";
    QFile(image).open(QIODevice::WriteOnly);
    const InstallContext onImage{"/media/u/VELMO/Velmo Rire", "/dest", QString("/media/u/VELMO"), QString("/dev/loop3"),
                                 image, "app.velmo.Velmo"};
    const struct {
        const char *name;
        InstallContext context;
        QStringList entries;
        CleanupPlan plan;
    } cases[] = {
        {"alone on its image", onImage, {"Velmo Rire"}, {QString("/dev/loop3"), image}},
        {"beside file-system artefacts", onImage, {"Velmo Rire", "lost+found", ".Trash-1000"}, {QString("/dev/loop3"), image}},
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
         {QString("/dev/loop3"), std::nullopt}},
        {"image path is a folder",
         {"/media/u/VELMO/Velmo Rire", "/dest", QString("/media/u/VELMO"), QString("/dev/loop3"), downloads.path(), ""},
         {"Velmo Rire"},
         {QString("/dev/loop3"), std::nullopt}},
        {"download folder", {"/home/u/Downloads/Velmo Rire", "/dest", {}, {}, {}, ""}, {"Velmo Rire"}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(planCleanup(c.context, c.entries), c.plan) << c.name;
}

TEST(InstallCleanup, PathsTravelAsArgumentsNeverInTheScript)
{
    const QString image = "/home/u/it's $(rm -rf ~) `x`.img";
    const auto command = cleanupCommand({QString("/dev/loop3"), image}, 4242);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, "/bin/sh");
    ASSERT_EQ(command->arguments.size(), 6);
    EXPECT_EQ(command->arguments[0], "-c");
    EXPECT_FALSE(command->arguments[1].contains("loop3"));
    EXPECT_FALSE(command->arguments[1].contains("4242"));
    EXPECT_EQ(command->arguments.mid(3), (QStringList{"4242", "/dev/loop3", image}));
    EXPECT_FALSE(cleanupCommand({}, 4242));
}
