// The waveform's bars as small pictures drawn once and copied after. A bar is a rounded
// rectangle whose smoothed ends the painter works out as a path every time it is drawn;
// ten of them, many times a second while the user speaks, cost more than all else the
// waveform's frame paints. A bar of a given height always looks the same, so each height
// (to a sixteenth of a pixel, less than smoothing shows) is drawn once per colour and scale.
// Every waveform painted on a thread shares that thread's pictures: each session's bubble is
// a new window, and would otherwise draw them all again.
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
    // The same bar copied into `row`, a transparent picture of the whole row at its device
    // pixel ratio in which no other bar lies where this one does: pixel for pixel what
    // draw() paints there, with no painter. False, leaving `row` as it was, when the bar
    // does not start on a whole device pixel.
    bool copy(QImage &row, const QRectF &bar, qreal rowHeight, const QColor &color);

    // The same bar drawn as a path, every time: what each picture is made with.
    static void drawDirectly(QPainter &painter, const QRectF &bar, const QColor &color);

    // The pictures of the calling thread, which its waveforms share.
    static WaveformBarSprites &ofThisThread();

    // The pictures drawn so far, for tests.
    qsizetype size() const { return m_sprites.size(); }

private:
    // One picture: a bar's look and its height in sixteenths of a pixel.
    struct Key {
        QRgb color;
        qreal width;
        qreal rowHeight;
        qreal scale;
        int height;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.color, key.width, key.rowHeight, key.scale, key.height);
        }
    };
    const QImage &sprite(const Key &key, const QColor &color);
    // The picture of `bar` at `scale`, made on first use.
    const QImage &sprite(const QRectF &bar, qreal rowHeight, qreal scale, const QColor &color);

    QHash<Key, QImage> m_sprites;
};

} // namespace Velmo
