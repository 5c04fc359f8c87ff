/*
 * Lets new waveform rows skip Qt Quick frames. While the software renderer draws a row it was
 * asked for, noteRendererDrawing keeps a copy of the device pixels under that row. canShow then
 * checks that the row still lies on the same whole device pixels at the same scale. show paints
 * the saved pixels, then the new row at the saved opacity, into a QBackingStore for the window,
 * and flushes only that rectangle. forget drops the saved pixels, so direct showing waits for
 * another renderer frame; leaveWindow also drops the store.
 */
#include "bubble/WaveformRowOnWindow.h"

#include <QBackingStore>
#include <QPainter>
#include <QRectF>
#include <QWindow>

#include <cmath>
#include <optional>

namespace Velmo {

namespace {

// `rect` as whole pixels, when it lies on them.
std::optional<QRect> wholePixels(const QRectF &rect)
{
    // toRect rounds, and each edge must lie within 1e-3 of it: 10.0004 passes as 10, while 10.4
    // gives no rect.
    const QRect whole = rect.toRect();
    const auto near = [](qreal a, int b) { return std::abs(a - b) < 1e-3; };
    if (!near(rect.x(), whole.x()) || !near(rect.y(), whole.y()) || !near(rect.width(), whole.width())
        || !near(rect.height(), whole.height()))
        return std::nullopt;
    return whole;
}

} // namespace

WaveformRowOnWindow::WaveformRowOnWindow() = default;
WaveformRowOnWindow::~WaveformRowOnWindow() = default;

void WaveformRowOnWindow::forget()
{
    m_under = QImage();
}

void WaveformRowOnWindow::leaveWindow()
{
    forget();
    m_store.reset();
}

void WaveformRowOnWindow::noteRendererDrawing(QPainter &painter, const QRectF &rowRect, qreal opacity, bool askedByRow)
{
    // Every renderer frame first drops the old copy, so pixels saved under an earlier frame are
    // never reused.
    forget();
    QPaintDevice *device = painter.device();
    // The copy reads pixels straight from the device, so only an image device will do.
    if (!askedByRow || opacity <= 0 || !device || device->devType() != QInternal::Image)
        return;
    const auto &picture = *static_cast<const QImage *>(device);
    const qreal scale = picture.devicePixelRatio();
    // Only moved, at the window's scale: under any other transform a copy is not the row.
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != scale || toDevice.m22() != scale)
        return;
    const auto inDevice = wholePixels(toDevice.mapRect(rowRect));
    if (!inDevice || !picture.rect().contains(*inDevice))
        return;
    // The renderer's node calls this before it draws the row, so the copy holds what lies under
    // the row.
    m_under = picture.copy(*inDevice);
    m_under.setDevicePixelRatio(scale);
    m_underInDevice = *inDevice;
    m_opacity = opacity;
}

bool WaveformRowOnWindow::canShow(const QWindow &window, const QRectF &rowInWindow) const
{
    if (m_under.isNull() || !window.isExposed())
        return false;
    const qreal scale = window.devicePixelRatio();
    const auto inDevice = wholePixels(QRectF(rowInWindow.topLeft() * scale, rowInWindow.size() * scale));
    // For a row at logical (20, 8) and scale 1.5, the device rect starts at (30, 12). Both rects
    // must be whole, and the device rect must equal the saved one.
    return scale == m_under.devicePixelRatio() && wholePixels(rowInWindow) && inDevice == m_underInDevice;
}

bool WaveformRowOnWindow::show(QWindow &window, const QRectF &rowInWindow)
{
    // The saved pixels must cover exactly the row's pixels, or the Source draw would not erase the
    // previous row.
    if (row.size() != m_under.size() || row.devicePixelRatio() != m_under.devicePixelRatio())
        return false;
    const QRect target = rowInWindow.toRect();
    if (!m_store || m_store->window() != &window)
        m_store = std::make_unique<QBackingStore>(&window);
    // As large as the window, with the row at its place in it: Qt's X11 store sends only
    // what was painted, and reads that at the window's coordinates.
    if (m_store->size() != window.size())
        m_store->resize(window.size());
    m_store->beginPaint(target);
    QPaintDevice *device = m_store->paintDevice();
    if (device) {
        QPainter painter(device);
        // Source writes the saved pixels over the previous row; SourceOver then blends the new one
        // on top.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, m_under);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(m_opacity);
        painter.drawImage(target, row);
    }
    m_store->endPaint();
    // A false result makes the item ask for an ordinary Qt Quick frame instead.
    if (!device)
        return false;
    m_store->flush(QRegion(target), &window);
    return true;
}

} // namespace Velmo
