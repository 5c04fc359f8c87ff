// What the session driver asks of the recording bubble: show it at the pointer when a
// press starts a session or a message has to appear, fade it out when the session ends,
// drop it at once when a new press clears a message. BubbleWindowController is the one
// implementation; the driver's tests use a recording model. Main thread only.
#pragma once

#include <QPoint>

namespace Velmo {

class BubblePresenter {
public:
    virtual ~BubblePresenter() = default;
    // `pointer` in Qt's global coordinates, as QCursor::pos() gives it.
    virtual void show(QPoint pointer) = 0;
    virtual void hide() = 0;
    virtual void hideImmediately() = 0;
};

} // namespace Velmo
