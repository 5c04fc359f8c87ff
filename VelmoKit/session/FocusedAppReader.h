// What the session driver reads of the application the user is typing in when the hotkey
// goes down: the selection (which makes the session a command) and the focused-context
// map sent with text requests. Both may wait on the other application (the copy path
// takes up to about a quarter of a second), so both are cancellable coroutines. Main
// thread only.
#pragma once

#include "foundation/Cancellation.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace Velmo {

// "appName", "bundleId", "windowTitle", "field:<label>", "role", ... : text to text.
using FocusedContext = QMap<QString, QString>;

class FocusedAppReader {
public:
    virtual ~FocusedAppReader() = default;
    // The selected text as read, untrimmed; none when there is none or only white space.
    virtual QCoro::Task<std::optional<QString>> getSelectedText(CancellationToken token) = 0;
    // Empty when no application has the focus.
    virtual QCoro::Task<FocusedContext> captureContext(CancellationToken token) = 0;
};

} // namespace Velmo
