/*
 * Checks how AudioInputManager turns an in-memory catalog into the list a user picks from: which
 * devices the filter drops, the order of the rest, the system default, what a stored preference
 * resolves to and the title of the follow-the-default choice. The tests change the catalog after
 * building the manager, so the manager is seen to read the catalog's current state each time. A
 * last test covers equality of AudioCaptureSource values.
 */
#include "audio/AudioCaptureSource.h"
#include "audio/AudioInputManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// Parameters run uid, name, built-in, model, manufacturer so most rows need only two; the braced
// list puts them back in the description's own order, with builtIn last.
AudioInputDescription mic(QString uid, QString name, bool builtIn = false, QString model = {}, QString manufacturer = {})
{
    return {std::move(uid), std::move(name), std::move(model), std::move(manufacturer), builtIn};
}

QStringList names(const QList<AudioInputDevice> &devices)
{
    QStringList result;
    for (const auto &device : devices)
        result << device.name;
    return result;
}

// Shared so a test can keep changing devices and the default after handing the catalog to a
// manager.
struct ManagerFixture {
    std::shared_ptr<InMemoryAudioInputCatalog> catalog = std::make_shared<InMemoryAudioInputCatalog>();
};

} // namespace

TEST(AudioInputManager, SelectableDevicesTable)
{
    struct Case {
        AudioInputDescription device;
        bool selectable;
    };
    // The filter looks at uid, model and manufacturer as well as name: both aggregate rows match
    // whatever the letters' case, and the last row stays selectable although its name begins with
    // Monitor, because its uid lacks the .monitor ending.
    const Case cases[] = {
        {mic("alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo", true), true},
        {mic("bluez_source.00_11_22_33_44_55.handsfree_head_unit", "Work Headset"), true},
        {mic("teams", "Microsoft Teams Audio"), false},
        {mic("x1", "USB Mic", false, "My AGGREGATE Model"), false},
        {mic("x2", "USB Mic", false, "CADefaultDeviceAggregate-1"), false},
        {mic("x3", "Desk Mic", false, {}, "LoopBack Inc"), false},
        {mic("MSLoopbackDriverDevice_UID", "Desk"), false},
        {mic("alsa_output.pci-0000_00_1f.3.analog-stereo.monitor", "Monitor of Built-in Audio"), false},
        {mic("monitor-mic", "Monitor Speakers Mic"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AudioInputManager::isSelectableDevice(c.device), c.selectable) << c.device.uid.toStdString();
}

TEST(AudioInputManager, OrdersDefaultThenBuiltInThenByName)
{
    ManagerFixture f;
    const auto zeta = mic("usb-zeta", "Zeta");
    // Default first, then built-in, then the rest by name; the fourth device is filtered out, so
    // three names remain.
    f.catalog->setDevices({mic("usb-alpha", "alpha"), zeta, mic("pci-internal", "Internal", true),
                           mic("x", "Microsoft Teams Audio")});
    f.catalog->setDefaultInput(zeta);
    AudioInputManager manager(f.catalog);
    EXPECT_EQ(names(manager.availableDevices()), (QStringList{"Zeta", "Internal", "alpha"}));
    EXPECT_EQ(manager.defaultInputDeviceUID(), "usb-zeta");
    EXPECT_EQ(manager.availableDevices()[1], (AudioInputDevice{"pci-internal", "pci-internal", "Internal", true}));

    // The same manager, not rebuilt, reports the new list; with no default, name order alone
    // decides.
    f.catalog->setDevices({mic("b", "beta"), mic("a", "Alpha")});
    f.catalog->setDefaultInput(std::nullopt);
    EXPECT_EQ(names(manager.availableDevices()), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(manager.defaultInputDeviceUID(), std::nullopt);
}

TEST(AudioInputManager, FollowsChangesAndAVanishedPreferenceFallsBackToTheDefault)
{
    ManagerFixture f;
    const auto usb = mic("usb-1", "USB Mic");
    const auto builtIn = mic("pci-1", "Internal", true);
    f.catalog->setDevices({builtIn, usb});
    f.catalog->setDefaultInput(builtIn);
    AudioInputManager manager(f.catalog);
    QSignalSpy listChanged(&manager, &AudioInputManager::availableDevicesChanged);
    EXPECT_EQ(manager.resolvePreferredUID(QString("usb-1")), "usb-1");
    EXPECT_EQ(manager.device(QString("usb-1"))->name, "USB Mic");

    f.catalog->setDevices({builtIn});
    // Removing a device raises the list signal exactly once.
    EXPECT_EQ(listChanged.count(), 1);
    // A preference for a vanished device resolves to nullopt, meaning follow the default; no
    // preference resolves the same way.
    EXPECT_EQ(manager.resolvePreferredUID(QString("usb-1")), std::nullopt);
    EXPECT_EQ(manager.resolvePreferredUID(std::nullopt), std::nullopt);
    EXPECT_EQ(manager.device(QString("usb-1")), std::nullopt);
    EXPECT_EQ(manager.systemDefaultDevice()->uid, "pci-1");
}

TEST(AudioInputManager, ADefaultTheFilterHidesIsStillTheDefault)
{
    ManagerFixture f;
    const auto hidden = mic("agg-1", "Aggregate Device");
    f.catalog->setDevices({mic("b", "beta"), hidden, mic("a", "Alpha")});
    f.catalog->setDefaultInput(hidden);
    AudioInputManager manager(f.catalog);
    EXPECT_EQ(names(manager.availableDevices()), (QStringList{"Alpha", "beta"}));
    // The filtered-out default stays off the list yet is still reported whole as the default.
    EXPECT_EQ(manager.defaultInputDeviceUID(), "agg-1");
    EXPECT_EQ(manager.systemDefaultDevice(), (AudioInputDevice{"agg-1", "agg-1", "Aggregate Device", false}));
}

TEST(AudioInputManager, FollowSystemDefaultTitle)
{
    ManagerFixture f;
    AudioInputManager manager(f.catalog);
    EXPECT_EQ(manager.followSystemDefaultTitle(), "Follow System Default");
    f.catalog->setDefaultInput(mic("usb", "USB Mic"));
    EXPECT_EQ(manager.followSystemDefaultTitle(), "Follow System Default (USB Mic)");
    // A default with an empty name gives the bare title, not empty brackets.
    f.catalog->setDefaultInput(mic("anon", ""));
    EXPECT_EQ(manager.followSystemDefaultTitle(), "Follow System Default");
}

TEST(AudioCaptureSource, Equality)
{
    EXPECT_EQ(AudioCaptureSource::systemDefault(), AudioCaptureSource::systemDefault());
    // The optional name given to systemDefault takes part in equality, as does the name of a
    // specific device sharing a uid.
    EXPECT_NE(AudioCaptureSource::systemDefault(QString("Mic")), AudioCaptureSource::systemDefault());
    EXPECT_NE(AudioCaptureSource::specificDevice("u", "A"), AudioCaptureSource::specificDevice("u", "B"));
    EXPECT_EQ(AudioCaptureSource::specificDevice("u", "A"), AudioCaptureSource::specificDevice("u", "A"));
}
