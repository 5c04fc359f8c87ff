// The shape a bubble window is cut to where no compositing manager runs: what each state
// draws, with its rounded ends, through the grow-in and as a card comes and goes. (The X
// tests see the window cut to it.)
#include "bubble/BubbleDrawnShape.h"
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"

#include "bubble/BubbleInputs.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct BubbleDrawnShapeFixture : ::testing::Test, BubbleInputs {
    ManualClock clock;
    QuickBubbleWindowFactory windows{{&state, languages.get(), &accessibility, &clock, {}}};
    BubbleWindowController controller{state, windows, clock};

    QQuickItem *item(const char *name) const
    {
        QQuickView *view = windows.lastView();
        return view && view->rootObject() ? view->rootObject()->findChild<QQuickItem *>(name) : nullptr;
    }
    QRegion drawn() const
    {
        const QQuickItem &root = *windows.lastView()->rootObject();
        return regionOf(drawnOutlines(drawnParts(root), root));
    }
};

} // namespace

TEST_F(BubbleDrawnShapeFixture, TheWindowIsCutToTheCapsuleTheHintsAndTheCard)
{
    state.setCurrentMode(VoiceMode::listening);
    state.setBubbleLeftHint(BubbleSideHint::escStop);
    controller.show({400, 300});
    QQuickView *view = windows.lastView();
    ASSERT_TRUE(view);

    // Window coordinates: the capsule spans 162-378 across the bottom 40, the left hint
    // ends at 148.
    const QPoint capsuleLeftEnd(170, 200);
    // The capsule grows in from 0.62 of its width: its ends are not drawn on yet.
    EXPECT_TRUE(drawn().contains(QPoint(270, 200)));
    EXPECT_FALSE(drawn().contains(capsuleLeftEnd));
    ASSERT_TRUE(waitUntil([&] { return drawn().contains(capsuleLeftEnd); }));
    ASSERT_TRUE(waitUntil([&] { return item("capsuleRow")->opacity() == 1; }));

    const struct {
        QPoint point;
        bool drawn;
        const char *what;
    } listening[] = {
        {{270, 200}, true, "the capsule's middle"},
        {{163, 181}, false, "outside the capsule's rounded end"},
        {{377, 219}, false, "outside the capsule's other rounded end"},
        {{142, 200}, true, "the Esc hint"},
        {{155, 200}, false, "between the hint and the capsule"},
        {{450, 200}, false, "the empty right hint slot"},
        {{270, 160}, false, "where a card would be"},
        {{0, 0}, false, "the window's top corner"},
    };
    for (const auto &point : listening)
        EXPECT_EQ(drawn().contains(point.point), point.drawn) << point.what;

    // An error card comes; the hint goes with the live session.
    state.setErrorMessage(QStringLiteral("No microphone"));
    state.setCurrentMode(VoiceMode::error);
    QQuickItem *card = item("messageCard");
    ASSERT_TRUE(waitUntil([&] { return card->opacity() == 1 && !item("leftHint")->isVisible(); }));
    const QRect cardRect = card->mapRectToItem(view->rootObject(), card->boundingRect()).toRect();
    EXPECT_TRUE(drawn().contains(cardRect.center()));
    EXPECT_FALSE(drawn().contains(cardRect.topLeft() + QPoint(1, 1))) << "the card's rounded corner";
    EXPECT_FALSE(drawn().contains(QPoint(142, 200))) << "the hint that went";

    // Back to listening: the card's place is given back once it has faded.
    state.setCurrentMode(VoiceMode::listening);
    EXPECT_TRUE(waitUntil([&] { return !drawn().contains(cardRect.center()); }));
    EXPECT_TRUE(drawn().contains(QPoint(270, 200)));
}
