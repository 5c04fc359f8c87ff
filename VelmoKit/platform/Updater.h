// The software updater: whether a user-initiated check is possible now, and that check.
// This platform has no update feed (updates come with the distribution's packages), so
// UnavailableUpdater, the real one, never allows a check. Reports may come from any
// thread; UpdaterManager brings them to the main thread.
#pragma once

#include <functional>

namespace Velmo {

class Updater {
public:
    virtual ~Updater() = default;
    // Starts the updater; `canCheckChanged` is called with the current value at once and
    // with every later one, on whatever thread the updater reports from.
    virtual void start(std::function<void(bool canCheck)> canCheckChanged) = 0;
    virtual void checkForUpdates() = 0;
};

class UnavailableUpdater final : public Updater {
public:
    void start(std::function<void(bool)> canCheckChanged) override { canCheckChanged(false); }
    void checkForUpdates() override {}
};

} // namespace Velmo
