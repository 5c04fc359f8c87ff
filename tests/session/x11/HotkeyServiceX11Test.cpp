// The hotkey service on the real X server, with xdotool pressing keys like a user and
// another client holding the focus (and, for the refusals, the keys).
#include "platform/linux/SystemHotkeyPlatform.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11SyntheticKeyEcho.h"
#include "session/HotkeyService.h"
#include "support/EventLoop.h"
#include "support/Printers.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace Velmo;
using Velmo::Testing::X11TestClient;
using Velmo::Testing::xdotool;

namespace {

// Lets the event loop run for `ms` of real time: the X server's auto-repeat is real time.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The main thread does something else for `ms` (a long layout, a slow read): no event of
// ours is read meanwhile.
void keepMainThreadBusy(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class HotkeyServiceX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(Testing::missingX11Desktop());
        other = std::make_unique<X11TestClient>();
        SystemKeyboard keyboard = systemKeyboard();
        service = std::make_unique<HotkeyService>(keyboard.hotkeys);
        keys = std::move(keyboard.keySynthesizer);
        service->onActivate = [this] { ++activations; };
        service->onDeactivate = [this] { ++deactivations; };
    }
    void TearDown() override
    {
        if (service)
            service->unregister();
        // No key is left down for the next test.
        if (other)
            xdotool({"keyup", "Control_R", "Super_R", "Alt_R", "Control_L", "Alt_L", "Super_L", "space"});
    }

    // Holds `keys` (xdotool's "ctrl+space" form) past the server's auto-repeat delay.
    void hold(const QString &keys)
    {
        ASSERT_TRUE(xdotool({"keydown", keys}));
        ASSERT_TRUE(Testing::waitUntil([this] { return activations == 1; }));
        runFor(900);
        ASSERT_TRUE(xdotool({"keyup", keys}));
        ASSERT_TRUE(Testing::waitUntil([this] { return deactivations == 1; }));
        // A stray repeat or edge would arrive within a few round trips.
        runFor(100);
    }

    std::unique_ptr<X11TestClient> other;
    std::unique_ptr<HotkeyService> service;
    std::unique_ptr<KeySynthesizer> keys; // on the service's connection, as in the application
    int activations = 0;
    int deactivations = 0;
};

struct HoldCase {
    const char *name;
    HotkeyMode mode;
    const char *keys;
};

class HotkeyHoldX11Test : public HotkeyServiceX11Test, public ::testing::WithParamInterface<HoldCase> {};

// A hold gives one activate and one deactivate however long the server repeats the key,
// and the application with the focus never sees the press (a lone modifier hands the
// keyboard back at once, so that application keeps its focus: only its release may reach
// the application).
TEST_P(HotkeyHoldX11Test, AHoldIsOnePressTheOthersNeverSee)
{
    ASSERT_TRUE(service->registerMode(GetParam().mode)) << service->registrationError().value_or("").toStdString();
    hold(GetParam().keys);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(deactivations, 1);
    const QString seen = other->received();
    EXPECT_FALSE(seen.contains("+space")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("+ffe4") || seen.contains("+ffec") || seen.contains("+ffea")) << seen.toStdString();
}

const HoldCase holdCases[] = {
    {"fnIsRightCtrl", HotkeyMode::fn, "Control_R"},
    {"rightCommand", HotkeyMode::rightCommand, "Super_R"},
    {"rightOption", HotkeyMode::rightOption, "Alt_R"},
    {"controlSpace", HotkeyMode::controlSpace, "ctrl+space"},
    {"optionSpace", HotkeyMode::optionSpace, "alt+space"},
    {"commandSpace", HotkeyMode::commandSpace, "super+space"},
};

INSTANTIATE_TEST_SUITE_P(EveryMode, HotkeyHoldX11Test, ::testing::ValuesIn(holdCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct TapCase {
    const char *name;
    HotkeyMode mode;
    quint32 keysym;
};

class HotkeyTapWhileBusyX11Test : public HotkeyServiceX11Test, public ::testing::WithParamInterface<TapCase> {};

// A quick tap while the main thread is busy: both edges happen before we read either, so
// the release comes while our grab of the press still holds the keyboard. The press must
// still end, or the microphone would stream until the session's time limit.
TEST_P(HotkeyTapWhileBusyX11Test, ATapWhileTheMainThreadIsBusyStillEndsThePress)
{
    ASSERT_TRUE(service->registerMode(GetParam().mode)) << service->registrationError().value_or("").toStdString();
    for (int tap = 1; tap <= 3; ++tap) {
        other->fakeKey(GetParam().keysym, true);
        keepMainThreadBusy(80);
        other->fakeKey(GetParam().keysym, false);
        keepMainThreadBusy(220);
        ASSERT_TRUE(Testing::waitUntil([&] { return deactivations == tap; }))
            << "tap " << tap << ": activations " << activations << ", deactivations " << deactivations;
        EXPECT_EQ(activations, tap);
        EXPECT_FALSE(service->fnIsActive());
    }
    // No late edge from the other event of the same release.
    runFor(100);
    EXPECT_EQ(activations, 3);
    EXPECT_EQ(deactivations, 3);
}

const TapCase tapCases[] = {
    {"fnIsRightCtrl", HotkeyMode::fn, 0xffe4},
    {"rightOption", HotkeyMode::rightOption, 0xffea},
    {"rightCommand", HotkeyMode::rightCommand, 0xffec},
};

INSTANTIATE_TEST_SUITE_P(SingleKeyModes, HotkeyTapWhileBusyX11Test, ::testing::ValuesIn(tapCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Our own copy shortcut, sent at a press, lifts the held hotkey and presses it again.
// While the grab of that press still holds the keyboard (the press not read yet), the
// lift comes back as a core release: ours, not the user letting go.
TEST_F(HotkeyServiceX11Test, OurOwnLiftOfTheHeldKeyIsNoRelease)
{
    constexpr quint32 rightControl = 0xffe4;
    QString failure;
    const auto connection = X11Connection::open(&failure);
    ASSERT_TRUE(connection) << failure.toStdString();
    ASSERT_TRUE(service->registerMode(HotkeyMode::fn));

    other->fakeKey(rightControl, true);
    X11SyntheticKeyEcho::expectLiftAndPress(connection->keycodes(PhysicalKey::rightControl));
    other->fakeKey(rightControl, false);
    other->fakeKey(rightControl, true);
    ASSERT_TRUE(Testing::waitUntil([this] { return activations == 1; }));
    runFor(100);
    EXPECT_EQ(deactivations, 0);
    EXPECT_TRUE(service->fnIsActive());

    other->fakeKey(rightControl, false);
    ASSERT_TRUE(Testing::waitUntil([this] { return deactivations == 1; }));
    EXPECT_EQ(activations, 1);
}

// Our copy shortcut while the user holds Ctrl+Space past the server's auto-repeat delay:
// the first repeat took the hotkey's grab again, and the main thread, busy meanwhile, has
// not given the keyboard back. The shortcut must still reach the focused application (or a
// selection would go unread), and no space may.
TEST_F(HotkeyServiceX11Test, OurShortcutReachesTheFocusedApplicationWhileARepeatHoldsTheKeyboard)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::controlSpace));
    ASSERT_TRUE(xdotool({"keydown", "ctrl+space"}));
    ASSERT_TRUE(Testing::waitUntil([this] { return activations == 1; }));
    keepMainThreadBusy(900);
    ASSERT_TRUE(keys->send(EditShortcut::copy));
    EXPECT_TRUE(Testing::waitUntil([this] { return other->received().contains("+c -c"); }))
        << other->received().toStdString();

    ASSERT_TRUE(xdotool({"keyup", "ctrl+space"}));
    ASSERT_TRUE(Testing::waitUntil([this] { return deactivations == 1; }));
    runFor(100);
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(other->received().contains("+space")) << other->received().toStdString();
}

TEST_F(HotkeyServiceX11Test, OtherKeysStillReachTheFocusedApplication)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::fn));
    ASSERT_TRUE(xdotool({"key", "a", "Control_L+b", "shift+space"}));
    ASSERT_TRUE(Testing::waitUntil([this] { return other->received().endsWith("-space"); }));
    EXPECT_EQ(other->received(), "+a -a +ffe3 +b -ffe3 -b +ffe1 +space -ffe1 -space");

    ASSERT_TRUE(service->registerMode(HotkeyMode::optionSpace));
    ASSERT_TRUE(xdotool({"key", "alt+shift+space"}));
    ASSERT_TRUE(Testing::waitUntil([this] { return other->received().count("+space") == 2; }));
    runFor(100);
    EXPECT_EQ(activations, 0);
}

TEST_F(HotkeyServiceX11Test, AKeyAnotherClientHoldsIsARefusedRegistration)
{
    struct Case {
        HotkeyMode mode;
        quint32 keysym;
        uint16_t modifiers;
    };
    for (const Case &c : {Case{HotkeyMode::rightCommand, 0xffec, XCB_MOD_MASK_ANY},
                          Case{HotkeyMode::controlSpace, 0x20, XCB_MOD_MASK_CONTROL}}) {
        X11TestClient shortcutTool;
        ASSERT_TRUE(shortcutTool.grabKey(c.keysym, c.modifiers));
        EXPECT_FALSE(service->registerMode(c.mode));
        EXPECT_EQ(service->registrationError(), "Another application already uses this key as its shortcut.");
    }
    // Once the other client is gone the key is free: as soon as the server has seen that
    // client's connection close, which it learns on its own time.
    EXPECT_TRUE(Testing::waitUntil([this] { return service->registerMode(HotkeyMode::controlSpace); }));
    EXPECT_EQ(service->registrationError(), std::nullopt);
}

TEST_F(HotkeyServiceX11Test, UnregisteringWhileHeldReleasesOnce)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::rightCommand));
    ASSERT_TRUE(xdotool({"keydown", "Super_R"}));
    ASSERT_TRUE(Testing::waitUntil([this] { return activations == 1; }));
    service->unregister();
    ASSERT_TRUE(Testing::waitUntil([this] { return deactivations == 1; }));
    ASSERT_TRUE(xdotool({"keyup", "Super_R"}));
    runFor(100);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(deactivations, 1);
}

// The owner may change the registration from inside a callback (the hot-key path calls at
// once, from within the X event being handled): the old grab goes away under its own
// handler, and the held key still ends with one release.
TEST_F(HotkeyServiceX11Test, RegisteringAgainFromInsideTheCallbackIsSafe)
{
    service->onActivate = [this] {
        ++activations;
        EXPECT_TRUE(service->registerMode(HotkeyMode::controlSpace));
    };
    ASSERT_TRUE(service->registerMode(HotkeyMode::controlSpace));
    ASSERT_TRUE(xdotool({"keydown", "ctrl+space"}));
    ASSERT_TRUE(Testing::waitUntil([this] { return activations == 1 && deactivations == 1; }));
    ASSERT_TRUE(xdotool({"keyup", "ctrl+space"}));
    runFor(100);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(deactivations, 1);
}

TEST_F(HotkeyServiceX11Test, AWaylandSessionRefusesTheHotkeyAndSaysWhy)
{
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    HotkeyService onWayland(systemHotkeyPlatform());
    qunsetenv("WAYLAND_DISPLAY");
    onWayland.onActivate = [] {};
    onWayland.onDeactivate = [] {};
    for (HotkeyMode mode : {HotkeyMode::fn, HotkeyMode::optionSpace}) {
        EXPECT_FALSE(onWayland.registerMode(mode));
        EXPECT_EQ(onWayland.registrationError(),
                  "The hotkey needs an X11 session. In a Wayland session an application sees keys only while its own "
                  "window has focus.");
    }
}

} // namespace
