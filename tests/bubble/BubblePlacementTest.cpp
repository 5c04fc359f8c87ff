#include "bubble/BubblePlacement.h"

#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// A 1920 x 1080 primary screen with a 40-pixel panel along its bottom.
const BubbleScreen primary{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
// A second screen to its right, and one above it (negative y in Qt's coordinates).
const BubbleScreen right{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
const BubbleScreen above{QRect(0, -1024, 1280, 1024), QRect(0, -1024, 1280, 1024)};
const BubbleScreen tiny{QRect(0, 0, 400, 200), QRect(0, 0, 400, 200)};

} // namespace

TEST(BubblePlacement, GeometryForEachPointerAndScreen)
{
    using enum BubblePositionMode;
    const struct {
        const char *name;
        BubblePositionMode mode;
        QPoint pointer;
        QList<BubbleScreen> screens;
        QRect expected;
    } cases[] = {
        // The panel's bottom 52 below the pointer, its centre 12 to the right.
        {"pointer in the middle", pointer, {960, 500}, {primary}, {702, 332, 540, 220}},
        // No room below: the panel's bottom edge 12 above the pointer.
        {"pointer near the bottom edge", pointer, {960, 1030}, {primary}, {702, 798, 540, 220}},
        {"pointer near the left edge", pointer, {100, 500}, {primary}, {0, 332, 540, 220}},
        {"pointer near the right edge", pointer, {1900, 500}, {primary}, {1380, 332, 540, 220}},
        {"pointer at the top", pointer, {960, 0}, {primary}, {702, 0, 540, 220}},
        {"pointer on the second screen", pointer, {2500, 300}, {primary, right}, {2242, 132, 540, 220}},
        // The line between the screens belongs to the screen on the right.
        {"pointer on the shared edge", pointer, {1920, 300}, {primary, right}, {1920, 132, 540, 220}},
        {"pointer on a screen above the primary", pointer, {500, -500}, {primary, above}, {242, -668, 540, 220}},
        // On no screen: placed on the primary screen.
        {"pointer off every screen", pointer, {-500, 5000}, {primary, right}, {0, 820, 540, 220}},
        // Narrower and lower than the panel: its bottom-left corner on the screen's.
        {"screen smaller than the panel", pointer, {200, 100}, {tiny}, {0, -20, 540, 220}},
        // Centred, its bottom 56 above the free area's bottom (the panel).
        {"bottom mode", bottom, {10, 10}, {primary}, {690, 764, 540, 220}},
        {"bottom mode on the second screen", bottom, {2500, 300}, {primary, right}, {2290, 748, 540, 220}},
        {"bottom mode on a small screen", bottom, {10, 10}, {tiny}, {0, -20, 540, 220}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BubblePlacement::bubbleGeometry(c.mode, c.pointer, c.screens), c.expected) << c.name;
}

TEST(BubblePlacement, TheFlipTurnsQtsDesktopUpsideDownAroundThePrimaryScreen)
{
    const DesktopFlip flip(1080);
    EXPECT_EQ(flip.toYUp(QPointF(10, 0)), (YUpPoint{10, 1080}));
    EXPECT_EQ(flip.toYUp(QPointF(10, 1080)), (YUpPoint{10, 0}));
    // Qt's (0, 0, 1920, 1040) leaves a 40-pixel panel at the bottom: y-up it starts at 40.
    EXPECT_EQ(flip.toYUp(QRect(0, 0, 1920, 1040)), (YUpRect{0, 40, 1920, 1040}));
    EXPECT_EQ(flip.toYUp(QRect(0, -1024, 1280, 1024)), (YUpRect{0, 1080, 1280, 1024}));
    // A window whose bottom-left corner is y-up (5, 40) has its Qt top-left 220 higher.
    EXPECT_EQ(flip.topLeft({5, 40}, QSizeF(540, 220)), QPointF(5, 820));
}

TEST(BubblePlacement, PointerRuleInYUpTerms)
{
    const YUpRect visible{0, 40, 1920, 1040};
    const QSizeF size(540, 220);
    // 30 above the bottom of the free area: no room for the capsule below the pointer.
    EXPECT_EQ(BubblePlacement::pointerOrigin({960, 70}, size, visible), (YUpPoint{702, 82}));
    // Exactly enough room: the bottom edge may sit on the free area's bottom.
    EXPECT_EQ(BubblePlacement::pointerOrigin({960, 92}, size, visible), (YUpPoint{702, 40}));
    EXPECT_EQ(BubblePlacement::bottomOrigin(size, visible), (YUpPoint{690, 96}));
    // No screen at all: the zero rectangle.
    EXPECT_EQ(BubblePlacement::clampOrigin({300, 300}, size, YUpRect{}), (YUpPoint{0, 0}));
}
