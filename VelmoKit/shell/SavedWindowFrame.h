#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStringView>

#include <optional>

namespace Velmo {

// Where a window whose frame was saved as "x,y,width,height" opens again. The saved frame
// is read with room for any stored numbers and fitted to the screen it overlaps most: shrunk
// to that screen's free area, never below the window's minimum size, and moved so it lies
// on that area. A frame on no screen opens centred on the first one. Absent when the text
// is no frame, its width or height is not positive, or there is no screen.
std::optional<QRect> restoredWindowFrame(QStringView saved, QSize minimumSize, const QList<QRect> &screenAreas);

// Where a window's client area `client` goes so that its whole frame, the client with the
// window manager's `frame` around it (the title bar above), lies on the screen's free
// `area`: no larger than the area leaves once the frame is taken, never below
// `minimumSize`, moved as little as possible; a frame larger than the area keeps its top
// left corner (the title bar) on it.
QRect clientFittingArea(QRect client, QMargins frame, QSize minimumSize, QRect area);

} // namespace Velmo
