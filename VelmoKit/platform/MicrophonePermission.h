// Access to the microphone as the operating system grants it, and its settings page.
// This desktop has no per-application microphone permission: the system implementation
// always grants and has no page to open. Tests use InMemoryMicrophonePermission.
#pragma once

#include <QCoroTask>

namespace Velmo {

class IMicrophonePermission {
public:
    virtual ~IMicrophonePermission() = default;
    virtual QCoro::Task<bool> requestAccess() = 0;
    virtual void openSettings() = 0;

    static IMicrophonePermission &system();
};

class InMemoryMicrophonePermission final : public IMicrophonePermission {
public:
    bool granted = true;
    int requests = 0;
    int settingsOpened = 0;

    QCoro::Task<bool> requestAccess() override
    {
        ++requests;
        co_return granted;
    }
    void openSettings() override { ++settingsOpened; }
};

} // namespace Velmo
