#include "bubble/BubbleWindowController.h"

#include "bubble/BubbleInputs.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Velmo;
using Velmo::Testing::ManualClock;
using Velmo::Testing::settle;

namespace {

// What happened to one window; kept by the test after the controller dropped the window.
struct WindowRecord {
    QRect geometry;
    double opacity = -1;
    bool shown = false;
    int closeCalls = 0;
    QList<double> fadeTargets;
    QList<double> fadeSeconds;
    // The end of the last fade as the platform would report it, even after a close: a
    // late report must find the controller's generation moved on.
    std::function<void()> fadeFinished;
};

class RecordingWindow final : public BubbleWindow {
public:
    explicit RecordingWindow(std::shared_ptr<WindowRecord> record) : m_record(std::move(record)) {}
    void setGeometry(const QRect &geometry) override { m_record->geometry = geometry; }
    void setOpacity(double opacity) override { m_record->opacity = opacity; }
    void showWithoutActivating() override { m_record->shown = true; }
    void fadeTo(double target, const FadeCurve &curve, std::function<void()> finished) override
    {
        m_record->fadeTargets.append(target);
        m_record->fadeSeconds.append(curve.seconds);
        m_record->fadeFinished = std::move(finished);
    }
    void close() override
    {
        ++m_record->closeCalls;
        m_record->shown = false;
    }

private:
    std::shared_ptr<WindowRecord> m_record;
};

class RecordingWindows final : public BubbleWindowFactory {
public:
    std::unique_ptr<BubbleWindow> makeWindow() override
    {
        made.push_back(std::make_shared<WindowRecord>());
        return std::make_unique<RecordingWindow>(made.back());
    }
    QList<BubbleScreen> screens() const override { return {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}}; }
    std::vector<std::shared_ptr<WindowRecord>> made;
};

struct BubbleWindowControllerFixture : ::testing::Test, Velmo::Testing::BubbleInputs {
    RecordingWindows windows;
    ManualClock clock;
    BubbleWindowController controller{state, windows, clock};

    WindowRecord &window(size_t index) { return *windows.made.at(index); }
    // The platform reports the end of window `index`'s last fade; the controller acts on it
    // in a posted job.
    void finishFade(size_t index)
    {
        if (auto finished = window(index).fadeFinished)
            finished();
        settle();
    }
};

} // namespace

TEST_F(BubbleWindowControllerFixture, ShowPlacesANewWindowAndFadesItIn)
{
    state.setBubblePositionMode(BubblePositionMode::pointer);
    controller.show({960, 500});

    ASSERT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(window(0).geometry, QRect(702, 332, 540, 220));
    EXPECT_EQ(window(0).opacity, 0); // invisible until the fade starts
    EXPECT_TRUE(window(0).shown);
    EXPECT_EQ(window(0).fadeTargets, QList<double>{1});
    EXPECT_EQ(window(0).fadeSeconds, QList<double>{0.16});
    EXPECT_EQ(controller.lifecycleGeneration(), 1);

    // The position mode is read at every show; every show makes a new window (and view).
    state.setBubblePositionMode(BubblePositionMode::bottom);
    controller.show({960, 500});
    ASSERT_EQ(windows.made.size(), 2u);
    EXPECT_EQ(window(0).closeCalls, 1);
    EXPECT_EQ(window(1).geometry, QRect(690, 764, 540, 220));
}

TEST_F(BubbleWindowControllerFixture, HideFadesOutAndTheFirstOfFadeEndAndFallbackTearsDown)
{
    // The fade reports its end.
    controller.show({0, 0});
    controller.hide();
    EXPECT_EQ(window(0).fadeTargets, (QList<double>{1, 0}));
    EXPECT_EQ(window(0).fadeSeconds.last(), 0.22);
    EXPECT_EQ(controller.lifecycleGeneration(), 2);
    finishFade(0);
    EXPECT_EQ(window(0).closeCalls, 1);
    EXPECT_FALSE(controller.hasWindow());
    EXPECT_EQ(clock.pendingTimers(), 0); // the fallback went with it
    clock.advanceSeconds(1);
    EXPECT_EQ(window(0).closeCalls, 1);

    // The fade never reports: the fallback 0.4 s later.
    controller.show({0, 0});
    controller.hide();
    clock.advanceSeconds(0.39);
    EXPECT_EQ(window(1).closeCalls, 0);
    clock.advanceSeconds(0.01);
    EXPECT_EQ(window(1).closeCalls, 1);
    EXPECT_FALSE(controller.hasWindow());
    finishFade(1); // a late report finds nothing to do
    EXPECT_EQ(window(1).closeCalls, 1);
}

TEST_F(BubbleWindowControllerFixture, AStaleFadeEndOrFallbackNeverHidesANewerBubble)
{
    const struct {
        const char *name;
        double secondsBeforeShow;
    } cases[] = {{"show during the fade", 0.1}, {"show after the fade, before the fallback", 0.3}};
    for (const auto &c : cases) {
        const size_t first = windows.made.size();
        controller.show({0, 0});
        controller.hide();
        clock.advanceSeconds(c.secondsBeforeShow);
        controller.show({0, 0});
        EXPECT_EQ(window(first).closeCalls, 1) << c.name; // the old one goes at once

        finishFade(first);
        clock.advanceSeconds(1);
        EXPECT_TRUE(controller.hasWindow()) << c.name;
        EXPECT_EQ(window(first + 1).closeCalls, 0) << c.name;
        EXPECT_TRUE(window(first + 1).shown) << c.name;
        controller.hideImmediately();
    }
}

TEST_F(BubbleWindowControllerFixture, TwoHidesTearDownOnce)
{
    controller.show({0, 0});
    controller.hide();
    clock.advanceSeconds(0.2);
    controller.hide(); // re-armed: a new fade and a new fallback in place of the first
    EXPECT_EQ(controller.lifecycleGeneration(), 3);
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advanceSeconds(0.3); // the first fallback would have fired here
    EXPECT_EQ(window(0).closeCalls, 0);
    clock.advanceSeconds(0.1);
    EXPECT_EQ(window(0).closeCalls, 1);
    finishFade(0);
    EXPECT_EQ(window(0).closeCalls, 1);
}

TEST_F(BubbleWindowControllerFixture, HideImmediatelyDropsTheBubbleAndMakesPendingEndsStale)
{
    controller.show({0, 0});
    controller.hide();
    controller.hideImmediately();
    EXPECT_EQ(window(0).closeCalls, 1);
    EXPECT_EQ(window(0).opacity, 0);
    EXPECT_FALSE(controller.hasWindow());
    EXPECT_EQ(controller.lifecycleGeneration(), 3);
    finishFade(0);
    clock.advanceSeconds(1);
    EXPECT_EQ(window(0).closeCalls, 1);
}

TEST_F(BubbleWindowControllerFixture, WithoutABubbleHideKeepsTheGenerationAndHideImmediatelyMovesIt)
{
    controller.hide();
    EXPECT_EQ(controller.lifecycleGeneration(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
    controller.hideImmediately();
    EXPECT_EQ(controller.lifecycleGeneration(), 1);
    EXPECT_TRUE(windows.made.empty());
}

TEST_F(BubbleWindowControllerFixture, AFadeEndAfterTheControllerIsGoneDoesNothing)
{
    auto owned = std::make_unique<BubbleWindowController>(state, windows, clock);
    owned->show({0, 0});
    owned->hide();
    owned.reset();
    EXPECT_EQ(window(0).closeCalls, 1);
    finishFade(0);
    clock.advanceSeconds(1);
    EXPECT_EQ(window(0).closeCalls, 1);
}
