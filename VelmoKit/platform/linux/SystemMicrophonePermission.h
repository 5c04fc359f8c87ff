// This desktop has no per-application microphone permission: access is always granted,
// there is no settings page to open, and no usable microphone means none is connected.
#pragma once

#include "platform/MicrophonePermission.h"

namespace Velmo {

class SystemMicrophonePermission final : public MicrophonePermission {
public:
    QCoro::Task<bool> requestAccess() override { co_return true; }
    void openSettings() override {}
    bool promptsForAccess() const override { return false; }
};

} // namespace Velmo
