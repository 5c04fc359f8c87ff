// What the session driver needs of the recording bubble: show it at the pointer, fade it
// out, or take it away at once. The bubble draws itself from AppState; this only places
// and removes it. Main thread only.
#pragma once

#include <QPointF>

namespace Velmo {

class SessionBubble {
public:
    virtual ~SessionBubble() = default;
    // A new bubble near `pointer` (global screen coordinates), replacing one still fading.
    virtual void show(QPointF pointer) = 0;
    // Fades the bubble out; nothing when none is shown.
    virtual void hide() = 0;
    // Removes the bubble at once, without a fade.
    virtual void hideImmediately() = 0;
};

} // namespace Velmo
