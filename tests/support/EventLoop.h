// Helpers to drive the main event loop from tests.
#pragma once

#include "foundation/Task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace Velmo::Testing {

// Runs posted work on the main thread until nothing more is queued, or nothing but a
// running animation's next frames.
void settle();

// How long a test waits for real work (a socket, a process, another thread, the X server)
// before calling it a hang. It only catches hangs: timeouts under test run on the virtual
// clock. It is a minute because a whole object graph starting under AddressSanitizer on a
// loaded two-core machine takes seconds, and a guard must never fail a slow but healthy run.
inline constexpr int kHangGuardMs = 60000;

// Processes events until `done()` holds; false when `limitMs` of real time passed first
// (a guard against hangs, not a timeout under test).
bool waitUntil(const std::function<bool()> &done, int limitMs = kHangGuardMs);

// Starts `fn(token)` on the main executor and returns its handle.
template<class Fn>
auto start(Fn fn)
{
    return spawnTask(Executor::main(), std::move(fn));
}

// Runs a task to its end on the main executor and returns its outcome.
template<class T>
Outcome<T> finish(const TaskHandle<T> &task, int limitMs = kHangGuardMs)
{
    if (!waitUntil([&] { return task.isFinished(); }, limitMs))
        throw std::runtime_error("task did not finish");
    return task.outcome();
}

} // namespace Velmo::Testing
