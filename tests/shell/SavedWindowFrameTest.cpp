// Where the main window opens again from the frame saved in the preferences, whatever the
// stored text holds: on a screen, no larger than it, never below the minimum size.
#include "shell/SavedWindowFrame.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velmo;

namespace {

const QSize minimumFrameSize(860, 600);
// A 1920×1050 work area, and a second screen to its right.
const QList<QRect> twoScreenAreas = {QRect(0, 30, 1920, 1050), QRect(1920, 0, 2560, 1440)};

} // namespace

TEST(SavedWindowFrame, IsFittedToTheScreenItOverlapsMost)
{
    const struct {
        const char *stored;
        QRect expected;
    } cases[] = {
        {"40,50,1000,700", {40, 50, 1000, 700}},                     // fits: as saved
        {"2000,100,1200,800", {2000, 100, 1200, 800}},               // on the second screen
        {"40,50,300,200", {40, 50, 860, 600}},                       // grows to the minimum
        {"0,0,30000,30000", {1920, 0, 2560, 1440}},                  // no larger than a screen
        {"1800,500,1000,700", {1920, 500, 1000, 700}},               // mostly on the second screen
        {"1000,900,1000,700", {920, 380, 1000, 700}},                // pulled back onto the first
        {"-2147483000,40,2147483647,700", {0, 40, 1920, 700}},
        {"4000,100,2147483647,2147483647", {1920, 0, 2560, 1440}},
        // On no screen: centred on the first one, and sized for it.
        {"-2147483648,-2147483648,1000,700", {460, 205, 1000, 700}},
        {"2147483000,40,2147483647,2147483647", {0, 30, 1920, 1050}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(restoredWindowFrame(QString::fromLatin1(c.stored), minimumFrameSize, twoScreenAreas), c.expected);
    }
}

TEST(SavedWindowFrame, AScreenSmallerThanTheMinimumKeepsTheMinimumAtItsCorner)
{
    EXPECT_EQ(restoredWindowFrame(u"300,300,1000,700", minimumFrameSize, {QRect(0, 0, 800, 600)}), QRect(0, 0, 860, 600));
    EXPECT_EQ(restoredWindowFrame(u"9000,9000,1000,700", minimumFrameSize, {QRect(0, 0, 800, 600)}), QRect(0, 0, 860, 600))
        << "centred on no screen, and still at the corner";
}

TEST(SavedWindowFrame, TextThatIsNoFrameIsNotRestored)
{
    for (const char *stored : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "0,0,0,700", "0,0,1000,-5", "0,0,1000,2147483648",
                               "0,0,99999999999999999999,700"}) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(restoredWindowFrame(QString::fromLatin1(stored), minimumFrameSize, twoScreenAreas));
    }
    EXPECT_FALSE(restoredWindowFrame(u"40,50,1000,700", minimumFrameSize, {})) << "no screen";
}

// A window shown on a screen its frame does not fit (the title bar above a client as tall as
// the free area) moves and shrinks until the whole frame, title bar first, lies on that area.
TEST(SavedWindowFrame, AWindowsFrameIsFittedToTheFreeArea)
{
    // A 960×540 screen at 200 % with a 27-high panel on top; a 37-high title bar, 1 at the sides.
    const QRect area(0, 27, 960, 513);
    const QMargins frame(1, 37, 1, 1);
    const struct {
        const char *what;
        QRect client;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"the onboarding window made for the free area", {110, 27, 740, 513}, {}, {110, 64, 740, 475}},
        {"a window that fits stays", {100, 200, 600, 300}, {}, {100, 200, 600, 300}},
        {"a window whose title bar is above the area comes down", {100, 30, 600, 300}, {}, {100, 64, 600, 300}},
        {"past the right edge: pulled back", {500, 200, 600, 300}, {}, {359, 200, 600, 300}},
        {"a least size larger than the area: the title bar stays on it", {0, 0, 860, 600}, {860, 600}, {1, 64, 860, 600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clientFittingArea(c.client, frame, c.minimum, area), c.expected) << c.what;
    EXPECT_EQ(clientFittingArea(QRect(110, 27, 740, 513), QMargins(), QSize(), area), QRect(110, 27, 740, 513))
        << "no frame: as made";
}
