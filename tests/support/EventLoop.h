// Helpers to drive the main event loop from tests.
#pragma once

#include "foundation/Task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace Velmo::Testing {

// Runs posted work on the main thread until nothing more is queued.
void settle();

// Processes events until `done()` holds; false when `limitMs` of real time passed first
// (a guard against hangs, not a timeout under test).
bool waitUntil(const std::function<bool()> &done, int limitMs = 5000);

// Starts `fn(token)` on the main executor and returns its handle.
template<class Fn>
auto start(Fn fn)
{
    return spawnTask(Executor::main(), std::move(fn));
}

// Runs a task to its end on the main executor and returns its outcome.
template<class T>
Outcome<T> finish(const TaskHandle<T> &task, int limitMs = 5000)
{
    if (!waitUntil([&] { return task.isFinished(); }, limitMs))
        throw std::runtime_error("task did not finish");
    return task.outcome();
}

} // namespace Velmo::Testing
