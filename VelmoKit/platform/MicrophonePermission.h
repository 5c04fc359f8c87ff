// Access to the microphone as the operating system grants it, and its settings page.
// This desktop has no per-application microphone permission: SystemMicrophonePermission
// (platform/linux) always grants and has no page to open. Tests use InMemoryMicrophonePermission.
#pragma once

#include <QCoroTask>

namespace Velmo {

class MicrophonePermission {
public:
    virtual ~MicrophonePermission() = default;
    virtual QCoro::Task<bool> requestAccess() = 0;
    virtual void openSettings() = 0;
    // Whether access is something the user is asked for. Where it is not, a microphone
    // that is not usable is missing, and asking changes nothing.
    virtual bool promptsForAccess() const { return true; }
};

class InMemoryMicrophonePermission final : public MicrophonePermission {
public:
    bool granted = true;
    bool prompts = true;
    int requests = 0;
    int settingsOpened = 0;

    bool promptsForAccess() const override { return prompts; }

    QCoro::Task<bool> requestAccess() override
    {
        ++requests;
        co_return granted;
    }
    void openSettings() override { ++settingsOpened; }
};

} // namespace Velmo
