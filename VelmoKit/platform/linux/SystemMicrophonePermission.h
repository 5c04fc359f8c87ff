// This desktop has no per-application microphone permission: access is always granted
// and there is no settings page to open.
#pragma once

#include "platform/MicrophonePermission.h"

namespace Velmo {

class SystemMicrophonePermission final : public MicrophonePermission {
public:
    QCoro::Task<bool> requestAccess() override { co_return true; }
    void openSettings() override {}
};

} // namespace Velmo
