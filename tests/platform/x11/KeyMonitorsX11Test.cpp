// The observe-only key monitors, our windows' local monitors and the modifier state on the
// real X server, with xdotool pressing keys like a user.
#include "platform/linux/QtLocalKeyMonitors.h"
#include "platform/linux/SystemHotkeyPlatform.h"
#include "support/EventLoop.h"
#include "support/Printers.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QRasterWindow>

using namespace Velmo;
using Velmo::Testing::X11TestClient;
using Velmo::Testing::xdotool;

namespace {

class KeyMonitorsX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(Testing::missingX11Desktop());
    }
    HotkeyPlatform platform = systemHotkeyPlatform();
};

QString describe(const QList<KeyEvent> &events)
{
    QStringList words;
    for (const KeyEvent &event : events) {
        const char *kind = event.kind == KeyEvent::Kind::keyDown ? "down" : event.kind == KeyEvent::Kind::keyUp ? "up" : "flags";
        words.append(QStringLiteral("%1:%2:%3").arg(kind).arg(int(event.key)).arg(event.modifierFlags, 0, 16));
    }
    return words.join(' ');
}

// Esc and Shift typed into another application reach the monitor and still reach that
// application; Shift reads as a change of flags.
TEST_F(KeyMonitorsX11Test, GlobalMonitorsObserveWithoutTakingAnything)
{
    X11TestClient other;
    QList<KeyEvent> escapes;
    QList<KeyEvent> flagChanges;
    const auto escape = platform.globalMonitors->addMonitor(KeyEventMask::keyDown, [&](const KeyEvent &event) {
        if (event.key == PhysicalKey::escape)
            escapes.append(event);
    });
    const auto shift = platform.globalMonitors->addMonitor(KeyEventMask::flagsChanged,
                                                           [&](const KeyEvent &event) { flagChanges.append(event); });
    ASSERT_TRUE(escape && shift);
    Testing::settle();

    ASSERT_TRUE(xdotool({"key", "Escape", "shift+a"}));
    ASSERT_TRUE(Testing::waitUntil([&] { return flagChanges.size() == 2; }));
    EXPECT_EQ(escapes.size(), 1);
    EXPECT_EQ(describe(flagChanges), QStringLiteral("flags:%1:20000 flags:%1:0").arg(int(PhysicalKey::leftShift)));
    EXPECT_EQ(other.received(), "+ff1b -ff1b +ffe1 +a -ffe1 -a");

    // A removed monitor hears nothing more.
    platform.globalMonitors->removeMonitor(*escape);
    ASSERT_TRUE(xdotool({"key", "Escape", "shift"}));
    ASSERT_TRUE(Testing::waitUntil([&] { return flagChanges.size() == 4; }));
    EXPECT_EQ(escapes.size(), 1);
    platform.globalMonitors->removeMonitor(*shift);
}

TEST_F(KeyMonitorsX11Test, ModifierStateIsTheKeysDownNow)
{
    X11TestClient keyboard;
    keyboard.fakeKey(0xffea, true); // Alt_R
    EXPECT_TRUE(platform.modifierState->isKeyDown(PhysicalKey::rightAlt));
    EXPECT_FALSE(platform.modifierState->isKeyDown(PhysicalKey::leftAlt));
    keyboard.fakeKey(0xffea, false);
    EXPECT_FALSE(platform.modifierState->isKeyDown(PhysicalKey::rightAlt));
}

class RecordingWindow : public QRasterWindow {
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(QKeySequence(event->key()).toString()); }
};

// Esc typed into our own window goes to the local monitor and not to the window (nor to
// the global monitors, which watch the other applications); other keys reach the window.
TEST_F(KeyMonitorsX11Test, LocalMonitorsConsumeInOurOwnWindows)
{
    RecordingWindow window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(Testing::waitUntil([&] { return window.isActive(); }));

    QList<KeyEvent> seen;
    const auto monitor = platform.localMonitors->addMonitor(KeyEventMask::keyDown, [&](const KeyEvent &event) {
        seen.append(event);
        return event.key == PhysicalKey::escape ? EventDisposition::consume : EventDisposition::pass;
    });
    ASSERT_TRUE(monitor);
    int globalEscapes = 0;
    const auto global = platform.globalMonitors->addMonitor(KeyEventMask::keyDown, [&](const KeyEvent &event) {
        globalEscapes += event.key == PhysicalKey::escape;
    });
    ASSERT_TRUE(global);
    Testing::settle();
    ASSERT_TRUE(xdotool({"key", "Escape", "b"}));
    ASSERT_TRUE(Testing::waitUntil([&] { return window.keys.contains("B"); }));
    EXPECT_EQ(window.keys, QStringList{"B"});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].key, PhysicalKey::escape);
    EXPECT_EQ(globalEscapes, 0);
    platform.globalMonitors->removeMonitor(*global);

    platform.localMonitors->removeMonitor(*monitor);
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(Testing::waitUntil([&] { return window.keys.size() == 2; }));
    EXPECT_EQ(window.keys.last(), "Esc");
}

} // namespace
