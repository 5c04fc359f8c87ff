// What the session driver reads of the application the user is typing in when the hotkey
// goes down: the selection (which makes the session a command) and the focused-context
// map sent with text requests. The selection may wait on the other application (the copy
// path takes up to about a quarter of a second), so it is a cancellable coroutine; the
// context is read at once (each call into the other application is bounded).
// AccessibilityService is the real one. Main thread only.
#pragma once

#include "foundation/Cancellation.h"
#include "session/CopyEvidence.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace Velmo {

// Text keys to text values: "appName", "bundleId", "windowTitle", "field:<label>", "role",
// "roleDescription", "title", "description", "placeholder", "identifier", "existingText",
// "parentChain". Sent with text-processing requests and written into the Rire Mode prompt.
using FocusedContext = QMap<QString, QString>;

class FocusedAppReader {
public:
    virtual ~FocusedAppReader() = default;
    // The selected text as read, untrimmed; none when there is none or only white space.
    // `beforeSlowRead`, when given, is called once just before the read goes on to a step
    // that may take a while (the copy probe), and not at all when the answer came at once.
    virtual QCoro::Task<std::optional<QString>> getSelectedText(CancellationToken token,
                                                                std::function<void()> beforeSlowRead = {}) = 0;
    // Empty when no application has the focus.
    virtual FocusedContext captureContext() = 0;
    // For the next getSelectedText: should the program it asked to copy answer only after
    // it gave up, `told` gets what that copy brought, once, on the main thread (see
    // LateSelection). Never for a copy by another program, where the clipboard tells.
    virtual void onLateCopy(std::function<void(CopyEvidence)> told) { (void)told; }
};

} // namespace Velmo
