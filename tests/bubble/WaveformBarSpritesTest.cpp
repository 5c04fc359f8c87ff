// The waveform's bars copied from pictures look as the bars drawn as paths did: at every
// height, at whole and fractional device scales, and after the colour changes; copied into
// the row with no painter, exactly as drawn from the pictures.
#include "bubble/WaveformBarSprites.h"
#include "bubble/WaveformBars.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmo;

namespace {

constexpr QSizeF row{94, 22};

// The row of bars at `heights`, painted as the waveform paints it at `scale`.
template <typename Draw>
QImage paintRow(const QList<qreal> &heights, qreal scale, Draw draw)
{
    QImage image((row * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < heights.size(); ++i)
        draw(painter, WaveformBars::barRect(i, heights[i], row));
    return image;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = a.size() == b.size() ? 0 : 255;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    }
    return largest;
}

TEST(WaveformBarSprites, CopiedBarsLookLikeBarsDrawnAsPaths)
{
    const QColor teal = QColor::fromRgbF(0.227f, 0.604f, 0.533f, 0.78f);
    const QColor error = QColor::fromRgbF(0.95f, 0.32f, 0.24f, 0.92f);
    const struct {
        const char *name;
        QList<qreal> heights;
        qreal scale;
        QColor color;
    } cases[] = {
        {"resting", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 1, teal},
        {"speech", {4.0, 6.7, 13.0, 22.0, 17.33, 9.9, 4.04, 21.5, 12.25, 5.125}, 1, teal},
        {"speech at twice the scale", {4.0, 6.7, 13.0, 22.0, 17.33, 9.9, 4.04, 21.5, 12.25, 5.125}, 2, teal},
        {"speech at a fractional scale", {4.0, 6.7, 13.0, 22.0, 17.33, 9.9, 4.04, 21.5, 12.25, 5.125}, 1.25, teal},
        {"another colour", {22, 4, 18.5, 7.75, 11, 15.2, 8, 19.9, 5.5, 13.6}, 1, error},
    };
    WaveformBarSprites sprites;
    for (const auto &c : cases) {
        const QImage drawn = paintRow(c.heights, c.scale, [&](QPainter &painter, const QRectF &bar) {
            WaveformBarSprites::drawDirectly(painter, bar, c.color);
        });
        const QImage copied = paintRow(c.heights, c.scale, [&](QPainter &painter, const QRectF &bar) {
            sprites.draw(painter, bar, row.height(), c.color);
        });
        // A sixteenth of a pixel of height moves an end's smoothed edge by a few levels of 255.
        EXPECT_LE(largestDifference(drawn, copied), 12) << c.name;
        // The waveform's frames copy each picture into the row with no painter where it lands
        // on whole pixels: exactly what drawing them paints.
        QImage row = paintRow({}, c.scale, [](QPainter &, const QRectF &) {});
        for (int i = 0; i < c.heights.size(); ++i) {
            const QRectF bar = WaveformBars::barRect(i, c.heights[i], ::row);
            if (!sprites.copy(row, bar, ::row.height(), c.color)) {
                QPainter painter(&row);
                painter.setRenderHint(QPainter::Antialiasing);
                sprites.draw(painter, bar, ::row.height(), c.color);
            }
        }
        EXPECT_EQ(largestDifference(copied, row), 0) << c.name;
        // And the bars are there at all: the row is not empty.
        EXPECT_GT(largestDifference(drawn, paintRow({}, c.scale, [](QPainter &, const QRectF &) {})), 100) << c.name;
    }
}

// Heights already drawn are copied, not drawn again; a new colour draws them anew, and the
// first colour's stay: a dictation's bubble after a command's draws nothing again.
TEST(WaveformBarSprites, EachHeightIsDrawnOncePerColour)
{
    WaveformBarSprites sprites;
    const QList<qreal> heights{4.0, 6.7, 13.0, 22.0, 6.7, 13.0, 4.0, 22.0, 13.0, 6.7};
    const auto paintWith = [&](const QColor &color) {
        paintRow(heights, 1, [&](QPainter &painter, const QRectF &bar) { sprites.draw(painter, bar, row.height(), color); });
    };
    paintWith(Qt::white);
    EXPECT_EQ(sprites.size(), 4);
    paintWith(Qt::white);
    EXPECT_EQ(sprites.size(), 4);
    paintWith(Qt::red);
    EXPECT_EQ(sprites.size(), 8);
    paintWith(Qt::white);
    EXPECT_EQ(sprites.size(), 8);
}

} // namespace
