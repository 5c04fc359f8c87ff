// How far a scrolling view moves to show the control the keyboard went to: not at all
// while it shows, just enough at either edge with room for the ring, never past the
// content's ends, and to the top of a control taller than the view; and where the
// scrolling keys take it.
#include "ui/kit/FocusScroller.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(FocusScroller, ScrollsJustEnoughToShowTheFocusedItemWithinTheContent)
{
    // A 400-high view over 1000 of content, scrolled to 100.
    const FocusScroller::Viewport scrolled{.contentY = 100, .height = 400, .contentHeight = 1000};
    struct Case {
        const char *what;
        double top, bottom; // in the view's coordinates
        double expected;
    };
    const Case cases[] = {
        {"in view", 50, 80, 100},
        {"below: its bottom and the margin come to the lower edge", 420, 450, 100 + 450 + 10 - 400},
        {"above: its top and the margin come to the upper edge", -60, -30, 100 - 60 - 10},
        {"partly hidden at the lower edge", 380, 420, 100 + 420 + 10 - 400},
        {"far below the end: no further than the content's end", 1200, 1230, 600},
        {"above the start: no further than the start", -300, -260, 0},
        {"taller than the view: its top shows", 50, 600, 100 + 50 - 10},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(FocusScroller::contentYShowing(scrolled, c.top, c.bottom, 10), c.expected) << c.what;

    // A list's content starts at its origin less its top margin, which is where scrolling stops.
    const FocusScroller::Viewport list{.contentY = -4, .height = 200, .originY = 0, .contentHeight = 500,
                                       .topMargin = 4, .bottomMargin = 4};
    EXPECT_DOUBLE_EQ(FocusScroller::contentYShowing(list, 500, 540, 10), 504 - 200);
    EXPECT_DOUBLE_EQ(FocusScroller::contentYShowing(list, 2, 40, 10), -4);
    // Content shorter than the view never moves.
    const FocusScroller::Viewport fits{.contentY = 0, .height = 400, .contentHeight = 300};
    EXPECT_DOUBLE_EQ(FocusScroller::contentYShowing(fits, 380, 420, 10), 0);
}

// The scrolling keys: a page less a tenth or a line, never past either end; the content's
// ends with Home and End, with or without Ctrl; nothing for other keys or other modifiers
// (Shift+Page Down selects in a field).
TEST(FocusScroller, TheScrollingKeysMoveByAPageOrToAnEnd)
{
    const FocusScroller::Viewport scrolled{.contentY = 100, .height = 400, .contentHeight = 1000};
    const struct {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<double> expected;
    } cases[] = {
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 100 + 360},
        {"Page Up, not past the start", Qt::Key_PageUp, Qt::NoModifier, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 600},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
        {"Page Down on the keypad", Qt::Key_PageDown, Qt::KeypadModifier, 460},
        {"End", Qt::Key_End, Qt::NoModifier, 600},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0},
        {"Down", Qt::Key_Down, Qt::NoModifier, 100 + FocusScroller::lineStep},
        {"Up", Qt::Key_Up, Qt::NoModifier, 100 - FocusScroller::lineStep},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier, std::nullopt},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, std::nullopt},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, std::nullopt},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FocusScroller::contentYForKey(scrolled, c.key, c.modifiers), c.expected) << c.what;
    const FocusScroller::Viewport nearTheEnd{.contentY = 500, .height = 400, .contentHeight = 1000};
    EXPECT_EQ(FocusScroller::contentYForKey(nearTheEnd, Qt::Key_PageDown, Qt::NoModifier), 600.0) << "not past the end";
}

// How far a scrolling key may move the view while the control with the keyboard is to stay
// in view with its ring: as far as asked while it stays, else until it reaches the edge it
// leaves by; a control taller than the view keeps its top; the part a footer covers does
// not count as in view.
TEST(FocusScroller, AScrollingKeyStopsWhereTheControlWithTheKeyboardWouldLeaveView)
{
    // A 400-high view over 1000 of content, scrolled to 100.
    const FocusScroller::Viewport scrolled{.contentY = 100, .height = 400, .contentHeight = 1000};
    const double margin = FocusScroller::margin;
    const struct {
        const char *what;
        double asked, top, bottom, footer;
        double expected;
    } cases[] = {
        {"it stays in view", 150, 200, 240, 0, 150},
        {"down: until its top and ring reach the upper edge", 460, 200, 240, 0, 100 + 200 - margin},
        {"up: until its bottom and ring reach the lower edge", 0, 340, 380, 0, 100 + 380 + margin - 400},
        {"up, above a footer 60 high", 0, 300, 330, 60, 100 + 330 + margin - 340},
        {"taller than the view: its top stays", 460, 50, 600, 0, 100 + 50 - margin},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(FocusScroller::contentYKeepingInView(scrolled, c.asked, c.top, c.bottom, c.footer), c.expected)
            << c.what;
}
