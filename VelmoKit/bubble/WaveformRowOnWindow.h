// The waveform's row of bars shown straight on the window, between Qt Quick's frames.
// A new set of heights changes nothing but the bars, yet a Qt Quick frame for it walks the
// whole scene, clears the row's part of the window, repaints every item there and copies
// the result to the X server: over half of what the main thread spends on the bubble while
// the user speaks. Here the new row is drawn over a copy of what the renderer last drew
// under it, and that small picture alone goes to the window, through a backing store of
// its own.
//
// The copy is taken as the renderer draws the row in a frame the row itself asked for: in
// such a frame the renderer has cleared and repainted everything under the row. Any other
// frame that draws the row (something under or over it changed) drops the copy, so the
// next row asks for a Qt Quick frame again. Qt Quick's own picture meanwhile keeps an
// older row, but it only ever repaints the row with the current one: the window never
// shows an older row than the last shown.
//
// Only with the software renderer drawing on the window's own thread and the row on whole
// device pixels at the window's scale; elsewhere every row is a Qt Quick frame, as before.
#pragma once

#include <QImage>
#include <QRect>

#include <memory>

class QBackingStore;
class QPainter;
class QRectF;
class QWindow;

namespace Velmo {

class WaveformRowOnWindow {
public:
    WaveformRowOnWindow();
    ~WaveformRowOnWindow();
    WaveformRowOnWindow(const WaveformRowOnWindow &) = delete;
    WaveformRowOnWindow &operator=(const WaveformRowOnWindow &) = delete;

    // The current row, as either way draws it.
    QImage row;

    // Called by the row's node as the renderer draws the row, before it does: `painter` is
    // the renderer's, set to the item's transform; `rowRect` is the row in the item;
    // `askedByRow` whether this frame was made for a new row. Keeps a copy of what lies
    // under the row when it can be sure of it, and drops the copy otherwise.
    void noteRendererDrawing(QPainter &painter, const QRectF &rowRect, qreal opacity, bool askedByRow);
    // Whether a row at `rowInWindow` (the window's coordinates) can be shown on `window`
    // without a Qt Quick frame.
    bool canShow(const QWindow &window, const QRectF &rowInWindow) const;
    // Shows `row` over the copy at `rowInWindow`, where canShow() said it can; false, with
    // nothing shown, when `row` does not fit the copy.
    bool show(QWindow &window, const QRectF &rowInWindow);
    // Drops the copy: the next row goes through a Qt Quick frame.
    void forget();
    // Lets go of the window: called before it goes, since the node that shares this may
    // outlive it.
    void leaveWindow();

private:
    // What the renderer drew under the row, at its device pixels in the window.
    QImage m_under;
    QRect m_underInDevice;
    // The row's opacity as the renderer drew it: not always a plain 1 when everything
    // above it is at 1, since the renderer may keep a value a hair below after a fade.
    qreal m_opacity = 1;
    std::unique_ptr<QBackingStore> m_store;
};

} // namespace Velmo
