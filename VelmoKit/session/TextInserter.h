// Where finished text goes: pasted at the cursor of the focused application. The
// pipelines paste through this; AccessibilityService is the real one. Main thread only.
#pragma once

#include "foundation/Cancellation.h"

#include <QCoroTask>
#include <QString>

namespace Velmo {

class TextInserter {
public:
    virtual ~TextInserter() = default;
    // Pastes `text` into the focused window. False when the paste could not be sent; the
    // text is then left on the clipboard for the user to paste by hand. Cancelled before
    // the paste is sent: CancelledError, and nothing is pasted.
    virtual QCoro::Task<bool> insertText(QString text, CancellationToken token = {}) = 0;
};

} // namespace Velmo
