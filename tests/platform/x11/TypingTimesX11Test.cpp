// When the user last typed text into each program, by which a selection a program still
// holds is judged: a text key counts for the program whose window had the focus when it
// came, as the focus moves between programs and after the focused window goes away, and
// while a paste offer's watch hears the same window; a shortcut counts for none. Each key
// costs the thread that hears them one wake-up at most.
#include "platform/linux/X11TypingTimes.h"
#include "platform/linux/X11UserActions.h"
#include "support/EventLoop.h"
#include "support/ProcessFigures.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class TypingTimesX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
        typing = std::make_unique<X11TypingTimes>();
    }

    std::optional<std::uint32_t> lastTypedInto(const X11TestClient &program)
    {
        auto task = start([this, window = program.window()](CancellationToken) { return typing->lastTypedInto(window); });
        return finish(task).take();
    }

    std::unique_ptr<X11TypingTimes> typing;
};

TEST_F(TypingTimesX11Test, TextKeysCountForTheProgramWithTheFocusThenAndShortcutsForNone)
{
    X11TestClient first;
    X11TestClient second;
    first.focus();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "abc"}));
    const std::optional<std::uint32_t> typedInFirst = lastTypedInto(first);
    ASSERT_TRUE(typedInFirst.has_value());
    EXPECT_EQ(lastTypedInto(second), std::nullopt);

    second.focus();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "de"}));
    const std::optional<std::uint32_t> typedInSecond = lastTypedInto(second);
    ASSERT_TRUE(typedInSecond.has_value());
    EXPECT_EQ(lastTypedInto(first), typedInFirst);

    for (const char *shortcut : {"ctrl+e", "alt+f", "super+x", "ctrl+shift+c"}) {
        SCOPED_TRACE(shortcut);
        ASSERT_TRUE(xdotool({"key", shortcut}));
        EXPECT_EQ(lastTypedInto(second), typedInSecond);
    }

    {
        // The focused window goes away: the focus goes back to the pointer's window, none.
        X11TestClient gone;
        gone.focus();
        ASSERT_TRUE(xdotool({"type", "--delay", "20", "g"}));
        EXPECT_TRUE(lastTypedInto(gone).has_value());
    }
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "h"}));
    EXPECT_EQ(lastTypedInto(second), typedInSecond);
    EXPECT_EQ(lastTypedInto(first), typedInFirst);

    first.focus();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "i"}));
    const std::optional<std::uint32_t> typedAgain = lastTypedInto(first);
    ASSERT_TRUE(typedAgain.has_value());
    EXPECT_GT(std::int32_t(*typedAgain - *typedInFirst), 0);
    EXPECT_EQ(lastTypedInto(second), typedInSecond);
}

// The keys and the focus come through one reader for both: a watch that ends on the window
// with the focus leaves the typing times hearing it lose the focus, and one that hears the
// focus leave its window leaves them hearing where it went.
TEST_F(TypingTimesX11Test, TheFocusIsFollowedWhileAnOffersWatchHearsTheSameWindow)
{
    X11TestClient first;
    X11TestClient second;
    first.focus();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "a"}));
    const std::optional<std::uint32_t> typedInFirst = lastTypedInto(first);
    ASSERT_TRUE(typedInFirst.has_value());

    std::vector<X11UserActions::Action> acted;
    X11UserActions actions;
    actions.watch(first.window(), [&](X11UserActions::Action action) { acted.push_back(action); });
    actions.stop();
    second.focus();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "b"}));
    const std::optional<std::uint32_t> typedInSecond = lastTypedInto(second);
    EXPECT_TRUE(typedInSecond.has_value()) << "the key counted for the window the watch ended on";
    EXPECT_EQ(lastTypedInto(first), typedInFirst);

    actions.watch(second.window(), [&](X11UserActions::Action action) { acted.push_back(action); });
    first.focus();
    EXPECT_TRUE(waitUntil([&] { return !acted.empty(); }));
    EXPECT_EQ(acted, std::vector<X11UserActions::Action>{X11UserActions::Action::focusLeft});
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "c"}));
    const std::optional<std::uint32_t> typedAgain = lastTypedInto(first);
    ASSERT_TRUE(typedAgain.has_value());
    EXPECT_GT(std::int32_t(*typedAgain - *typedInFirst), 0);
    EXPECT_EQ(lastTypedInto(second), typedInSecond);
    actions.stop();
}

TEST_F(TypingTimesX11Test, EachKeyWakesTheTypingThreadOnceAtMost)
{
    X11TestClient program;
    program.focus();
    // The first xdotool on a display costs more.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "a"}));
    ASSERT_TRUE(lastTypedInto(program).has_value());
    const qsizetype keysBefore = program.received().count(QLatin1Char('+'));
    const double before = threadWakeUps("Velmo.UserInput");
    ASSERT_GE(before, 0) << "no thread reads the keys";

    ASSERT_TRUE(xdotool({"type", "--delay", "20", "typing along at fifty keys a second"}));
    ASSERT_TRUE(lastTypedInto(program).has_value());

    // Counted as the program heard them. The answer wakes the thread too: its mark, and a
    // wait for the lock the answer holds a moment.
    const qsizetype keys = program.received().count(QLatin1Char('+')) - keysBefore;
    EXPECT_LE(threadWakeUps("Velmo.UserInput") - before, keys + 3) << keys << " keys";
}

} // namespace
