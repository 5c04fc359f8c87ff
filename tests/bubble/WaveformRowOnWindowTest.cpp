// When a new row of bars may go straight to the window: only over a copy of what the
// renderer drew under the row in a frame the row asked for, with the row on whole pixels,
// unscaled, and where the row still lies; any other frame that draws the row drops the copy.
#include "bubble/WaveformRowOnWindow.h"

#include "support/EventLoop.h"

#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

constexpr QRectF rowInItem{0, 0, 94, 22};

struct Drawing {
    const char *name;
    QTransform itemToWindow; // the item's place in the window, as the renderer sets it
    bool askedByRow;
    qreal opacity;
    QRectF shownAt;   // where the next row goes, in the window
    bool canShow;
};

void PrintTo(const Drawing &drawing, std::ostream *out)
{
    *out << drawing.name;
}

class WaveformRowOnWindowTest : public ::testing::TestWithParam<Drawing> {
};

TEST_P(WaveformRowOnWindowTest, ARowGoesStraightToTheWindowOnlyOverACopyItCanTrust)
{
    const Drawing &drawing = GetParam();
    QWindow window;
    window.resize(540, 220);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    QImage backingStore(540, 220, QImage::Format_ARGB32_Premultiplied);
    backingStore.fill(Qt::darkGray);

    WaveformRowOnWindow onWindow;
    {
        QPainter painter(&backingStore);
        painter.setTransform(drawing.itemToWindow);
        onWindow.noteRendererDrawing(painter, rowInItem, drawing.opacity, drawing.askedByRow);
    }
    EXPECT_EQ(onWindow.canShow(window, drawing.shownAt), drawing.canShow);

    // A frame that draws the row for another reason (something under or over it changed)
    // drops the copy.
    {
        QPainter painter(&backingStore);
        painter.setTransform(drawing.itemToWindow);
        onWindow.noteRendererDrawing(painter, rowInItem, drawing.opacity, false);
    }
    EXPECT_FALSE(onWindow.canShow(window, drawing.shownAt));
}

const QTransform atItsPlace = QTransform::fromTranslate(188, 189);
const QRectF itsPlace{188, 189, 94, 22};

INSTANTIATE_TEST_SUITE_P(
    Drawings, WaveformRowOnWindowTest,
    ::testing::Values(
        Drawing{"asked", atItsPlace, true, 1, itsPlace, true},
        Drawing{"askedFaded", atItsPlace, true, 0.5, itsPlace, true},
        Drawing{"drawnForAnotherItem", atItsPlace, false, 1, itsPlace, false},
        Drawing{"rowMovedSince", atItsPlace, true, 1, itsPlace.translated(1, 0), false},
        Drawing{"offWholePixels", QTransform::fromTranslate(188.5, 189), true, 1, itsPlace.translated(0.5, 0), false},
        Drawing{"growingIn", QTransform::fromTranslate(190, 189).scale(0.95, 0.98), true, 1, itsPlace, false},
        Drawing{"invisible", atItsPlace, true, 0, itsPlace, false},
        Drawing{"outsideTheWindow", QTransform::fromTranslate(500, 189), true, 1, itsPlace.translated(312, 0), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
