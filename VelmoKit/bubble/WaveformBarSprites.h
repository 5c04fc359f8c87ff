// The waveform's bars as small pictures drawn once and copied after. A bar is a rounded
// rectangle whose smoothed ends the painter works out as a path every time it is drawn;
// ten of them, many times a second while the user speaks, cost more than all else the
// waveform's frame paints. A bar of a given height always looks the same, so each height
// (to a sixteenth of a pixel, less than smoothing shows) is drawn once per colour and scale.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>

class QPainter;

namespace Velmo {

class WaveformBarSprites {
public:
    // The bar `bar` (in the painter's logical coordinates, centred vertically in a row
    // `rowHeight` tall that starts at 0), filled with `color` and with ends as round as the
    // bar is wide, or as it is tall when shorter.
    void draw(QPainter &painter, const QRectF &bar, qreal rowHeight, const QColor &color);

    // The same bar drawn as a path, every time: what each picture is made with.
    static void drawDirectly(QPainter &painter, const QRectF &bar, const QColor &color);

    // The heights drawn so far, for tests.
    qsizetype size() const { return m_sprites.size(); }

private:
    // A height in sixteenths of a pixel.
    static int heightKey(qreal height) { return qRound(height * 16); }
    const QImage &sprite(int key, qreal width, qreal rowHeight, qreal scale);

    QColor m_color;
    qreal m_rowHeight = 0;
    qreal m_scale = 0;
    qreal m_width = 0;
    QHash<int, QImage> m_sprites;
};

} // namespace Velmo
