/*
 * Tests SessionKeyMonitors against an in-memory keyboard that records which key events reach other
 * applications and which reach our own windows. The fixture passes that one keyboard as both
 * constructor arguments, counts Esc callbacks and records the shift bit of each modifier-change
 * event. Handlers run only once Testing::settle drains the event loop, so each test taps keys,
 * settles, then checks counts.
 */
#include "platform/InMemoryKeyboard.h"
#include "session/SessionKeyMonitors.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

class SessionKeyMonitorsTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeyboard> keyboard = InMemoryKeyboard::create();
    std::unique_ptr<SessionKeyMonitors> monitors = std::make_unique<SessionKeyMonitors>(keyboard, keyboard);
    int escapes = 0;
    QList<quint32> shiftFlags;

    void SetUp() override
    {
        monitors->onEscape = [this] { ++escapes; };
        monitors->onShiftFlagsChanged = [this](const KeyEvent &event) {
            // Keeps only the shift bit, so each entry is either ModifierFlag::shift or 0.
            shiftFlags.append(event.modifierFlags & ModifierFlag::shift);
        };
    }
};

// Esc cancels from anywhere; in another application it still reaches that application, in
// our own windows it is taken. Other keys pass.
TEST_F(SessionKeyMonitorsTest, EscapeIsSeenEverywhereAndTakenOnlyInOurWindows)
{
    monitors->installEscapeMonitors();
    keyboard->tap(PhysicalKey::escape);
    keyboard->tap(PhysicalKey::other);
    EXPECT_EQ(escapes, 0) << "the handler runs later, on the main thread";
    Testing::settle();
    EXPECT_EQ(escapes, 1);
    // Two taps outside our windows make four events (a down and an up for each), and all four are
    // passed on, Esc included.
    EXPECT_EQ(keyboard->deliveredToOthers.size(), 4);

    keyboard->setOurWindowFocused(true);
    keyboard->tap(PhysicalKey::escape);
    keyboard->tap(PhysicalKey::other);
    Testing::settle();
    EXPECT_EQ(escapes, 2);
    // Of the four events here only Esc's key-down is taken, leaving three: Esc's key-up, then the
    // other key's down and up.
    ASSERT_EQ(keyboard->deliveredToOurWindows.size(), 3);
    EXPECT_EQ(keyboard->deliveredToOurWindows[0].kind, KeyEvent::Kind::keyUp) << "only Esc's key-down is taken";
    EXPECT_EQ(keyboard->deliveredToOurWindows[1].key, PhysicalKey::other);
}

TEST_F(SessionKeyMonitorsTest, ShiftIsReportedFromEverywhereAndNeverTaken)
{
    monitors->installShiftMonitors();
    keyboard->tap(PhysicalKey::leftShift);
    keyboard->setOurWindowFocused(true);
    keyboard->press(PhysicalKey::rightShift);
    keyboard->press(PhysicalKey::leftShift);
    keyboard->release(PhysicalKey::rightShift);
    keyboard->release(PhysicalKey::leftShift);
    Testing::settle();
    const quint32 shift = ModifierFlag::shift;
    // The outside tap gives shift then 0. With both shifts down, releasing the right one still
    // reports shift because the left is held, and only the last release gives 0.
    EXPECT_EQ(shiftFlags, (QList<quint32>{shift, 0, shift, shift, shift, 0}));
    EXPECT_EQ(keyboard->deliveredToOthers.size(), 2);
    EXPECT_EQ(keyboard->deliveredToOurWindows.size(), 4);
}

TEST_F(SessionKeyMonitorsTest, InstallingTwiceAddsNothingAndRemovingStopsEverything)
{
    monitors->installEscapeMonitors();
    monitors->installEscapeMonitors();
    monitors->installShiftMonitors();
    monitors->installShiftMonitors();
    // One global and one local monitor each for Esc and Shift, so the second install of each adds
    // nothing.
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 2);
    EXPECT_EQ(keyboard->liveLocalMonitors(), 2);

    monitors->removeEscapeMonitors();
    monitors->removeShiftMonitors();
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 0);
    EXPECT_EQ(keyboard->liveLocalMonitors(), 0);
    EXPECT_FALSE(monitors->hasEscapeGlobalMonitor() || monitors->hasEscapeLocalMonitor()
                 || monitors->hasShiftGlobalMonitor() || monitors->hasShiftLocalMonitor());
    keyboard->tap(PhysicalKey::escape);
    keyboard->tap(PhysicalKey::leftShift);
    Testing::settle();
    EXPECT_EQ(escapes, 0);
    EXPECT_TRUE(shiftFlags.isEmpty());
}

TEST_F(SessionKeyMonitorsTest, RefusedMonitorsStayAbsent)
{
    keyboard->refuseMonitors = true;
    monitors->installEscapeMonitors();
    monitors->installShiftMonitors();
    EXPECT_FALSE(monitors->hasEscapeGlobalMonitor() || monitors->hasEscapeLocalMonitor()
                 || monitors->hasShiftGlobalMonitor() || monitors->hasShiftLocalMonitor());
    keyboard->tap(PhysicalKey::escape);
    Testing::settle();
    EXPECT_EQ(escapes, 0);
}

TEST_F(SessionKeyMonitorsTest, AHandlerStillQueuedWhenTheMonitorsGoIsDropped)
{
    monitors->installEscapeMonitors();
    keyboard->tap(PhysicalKey::escape);
    // The monitors are destroyed after the tap but before settle, so the queued Esc handler must
    // not run, and destruction also removes the global monitor.
    monitors.reset();
    Testing::settle();
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(keyboard->liveGlobalMonitors(), 0);
}

} // namespace
