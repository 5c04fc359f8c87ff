// The tests' settle() beside a looping animation in a window whose frames take longer to
// draw than a frame lasts, as every view does in a sanitizer build on a busy machine: the
// next frame (and the hover event it brings the item under the mouse) is always due by the
// time one is drawn, yet settle() returns once the work that was due is done, instead of
// drawing frames until the test times out.
#include "support/EventLoop.h"

#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickView>
#include <QTest>
#include <QThread>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace Velmo::Testing;

namespace {

class SlowToDrawItem final : public QQuickPaintedItem {
public:
    SlowToDrawItem() { setAcceptHoverEvents(true); }

    int frames = 0;

    void paint(QPainter *painter) override
    {
        ++frames;
        QThread::msleep(30); // longer than the 16 ms between an animation's ticks
        painter->fillRect(contentsBoundingRect(), Qt::darkCyan);
    }
};

TEST(SettleWithAnimations, ReturnsWhileALoopingAnimationKeepsTheNextFrameDue)
{
    QQuickView view;
    view.resize(120, 80);
    SlowToDrawItem item; // destroyed before the window
    item.setParentItem(view.contentItem());
    item.setSize(QSizeF(120, 80));
    view.show();
    QVariantAnimation breathing;
    breathing.setStartValue(0.0);
    breathing.setEndValue(1.0);
    breathing.setDuration(900);
    breathing.setLoopCount(-1);
    QObject::connect(&breathing, &QVariantAnimation::valueChanged, &item, [&item] { item.update(); });
    breathing.start();
    // The mouse rests on the item: each frame brings it a hover event too.
    QTest::mouseMove(&view, QPoint(60, 40));
    ASSERT_TRUE(waitUntil([&] { return item.frames >= 2; })) << "the animation draws no frames";

    bool posted = false;
    QMetaObject::invokeMethod(&item, [&] { posted = true; }, Qt::QueuedConnection);
    const int framesBefore = item.frames;
    settle();
    EXPECT_TRUE(posted) << "the posted work ran";
    EXPECT_LE(item.frames - framesBefore, 4) << "settle() went on drawing the animation's frames";
    EXPECT_EQ(breathing.state(), QAbstractAnimation::Running);
}

} // namespace
