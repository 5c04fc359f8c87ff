// Whether a start installs first: the environment switches, the bundle's identifier, the
// place it runs from, and the volume and image it came from.
#include "shell/InstallPreflight.h"
#include "shell/SystemInstallFacts.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// The identifier every test passes to makeInstallContext as the one expected; facts() gives the
// bundle this identifier unless a case passes another, so each row changes only the fact it names.
const QString appId = QStringLiteral("app.velmo.Velmo");
// Used as both destinationBundlePath and resolvedDestinationPath, so a bundle at this exact path
// counts as already in its place unless a test overrides one of the two.
const QString destination = QStringLiteral("/home/u/.local/share/app.velmo.Velmo/Velmo Rire");

// Builds the inputs for one case: the environment, the running bundle's identifier and the path it
// runs from, over one fixed mount table and one backing-file lookup.
InstallFacts facts(QString current, QMap<QString, QString> environment = {}, QString identifier = appId)
{
    InstallFacts f;
    f.environment = std::move(environment);
    f.bundleIdentifier = std::move(identifier);
    f.currentBundlePath = std::move(current);
    f.destinationBundlePath = destination;
    f.resolvedDestinationPath = destination;
    // "/media/u/VELMO/inner" is nested inside "/media/u/VELMO" so the innermost mount can be
    // checked. "/media/u/Velmo" matches "/media/u/Velmo Rire" as a string prefix but is not a
    // parent folder of it.
    f.mounts = {{"/", "/dev/sda1"},
                {"/media/u/VELMO", "/dev/loop3"},
                {"/media/u/VELMO/inner", "/dev/loop4"},
                {"/media/u/Velmo", "/dev/loop5"},
                {"/media/u/USB", "/dev/sdb1"}};
    // Only /dev/loop3 answers with an image file. Every other device gives nullopt, so /dev/loop4
    // and /dev/sdb1 yield a device but no backing image.
    f.backingFile = [](const QString &device) -> std::optional<QString> {
        if (device == "/dev/loop3")
            return QString("/home/u/Downloads/Velmo.img");
        return std::nullopt;
    };
    return f;
}

} // namespace

// Each row says whether makeInstallContext returns a context. The disable switch counts only for
// the exact value "1", and it wins over FORCE. A foreign or empty identifier blocks the install
// unless FORCE is set. FORCE never installs over the destination itself.
TEST(InstallPreflight, DecisionTable)
{
    // This path lies on the /media/u/VELMO mount, whose device is /dev/loop3.
    const QString onImage = "/media/u/VELMO/Velmo Rire";
    const struct {
        const char *name;
        InstallFacts facts;
        bool installs;
    } cases[] = {
        {"from an image", facts(onImage), true},
        {"disabled", facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_DISABLED", "1"}}), false},
        {"disabled beats forced",
         facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_DISABLED", "1"}, {"VELMO_INSTALL_PREFLIGHT_FORCE", "1"}}), false},
        {"disabled only by exactly 1", facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_DISABLED", "true"}}), true},
        {"disabled 0", facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_DISABLED", "0"}}), true},
        {"disabled with a space", facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_DISABLED", " 1"}}), true},
        {"another build", facts(onImage, {}, "org.example.other"), false},
        {"no identifier (a build tree)", facts(onImage, {}, ""), false},
        {"another build, forced", facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_FORCE", "1"}}, "org.example.other"), true},
        {"in its place", facts(destination), false},
        {"in its place, forced", facts(destination, {{"VELMO_INSTALL_PREFLIGHT_FORCE", "1"}}), false},
        {"a renamed copy beside it", facts(destination + " copy"), true},
        {"inside the place's folder", facts(destination + "/Velmo Rire"), true},
        {"a download folder", facts("/home/u/Downloads/Velmo Rire"), true},
    };
    // The row name is streamed into the failure so a broken row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(makeInstallContext(c.facts, appId).has_value(), c.installs) << c.name;

    // In its place through a symbolic link: the resolved paths are equal.
    InstallFacts linked = facts(destination);
    // The unresolved destination now differs from the current path, but the resolved one still
    // equals it. The expected nullopt shows that the resolved path decides "already in its place".
    linked.destinationBundlePath = "/home/u/link/Velmo Rire";
    EXPECT_FALSE(makeInstallContext(linked, appId));
    // The forced context carries the running bundle's own identifier.
    EXPECT_EQ(makeInstallContext(facts(onImage, {{"VELMO_INSTALL_PREFLIGHT_FORCE", "1"}}, "org.example.other"), appId)
                  ->bundleIdentifier,
              "org.example.other");
}

// Picks the volume holding the bundle, the device of that volume and, when the device has one, its
// backing image. The volume must be a whole path prefix ending at a "/", and the deepest such
// mount is chosen.
TEST(InstallPreflight, VolumeAndImageTheBundleCameFrom)
{
    const struct {
        QString bundle;
        std::optional<QString> volume, device, image;
    } cases[] = {
        {"/media/u/VELMO/Velmo Rire", "/media/u/VELMO", "/dev/loop3", "/home/u/Downloads/Velmo.img"},
        {"/media/u/VELMO/inner/Velmo Rire", "/media/u/VELMO/inner", "/dev/loop4", std::nullopt}, // innermost
        {"/media/u/Velmo Rire/x", std::nullopt, std::nullopt, std::nullopt}, // "/media/u/Velmo" needs its "/"
        {"/media/u/USB/Velmo Rire", "/media/u/USB", std::nullopt, std::nullopt}, // removable, no image
        {"/home/u/Downloads/Velmo Rire", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto context = makeInstallContext(facts(c.bundle), appId);
        // Every case still yields a context because none runs from the destination. Only the
        // volume fields vary.
        ASSERT_TRUE(context) << c.bundle.toStdString();
        EXPECT_EQ(context->mountedVolumePath, c.volume) << c.bundle.toStdString();
        EXPECT_EQ(context->volumeDevice, c.device) << c.bundle.toStdString();
        EXPECT_EQ(context->backingImagePath, c.image) << c.bundle.toStdString();
        // The destination is carried through unchanged, whatever the volume.
        EXPECT_EQ(context->destinationBundlePath, destination);
    }
}

// Parses kernel mountinfo lines. The mount point is the fifth field, with the octal escape \040
// decoded to a space. The device is the field after the filesystem type that follows " - ". A line
// that lacks these fields is dropped rather than failing the parse.
TEST(InstallPreflight, MountsAsTheKernelListsThem)
{
    const QByteArray info = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "95 22 7:3 / /media/u/My\\040Disk rw,nosuid shared:50 - iso9660 /dev/loop3 ro\n"
                            "broken line\n";
    const QList<MountEntry> mounts = parseMountInfo(info);
    ASSERT_EQ(mounts.size(), 2);
    EXPECT_EQ(mounts[1].mountPoint, "/media/u/My Disk");
    EXPECT_EQ(mounts[1].device, "/dev/loop3");
}
