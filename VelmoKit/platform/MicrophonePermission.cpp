/*
 * Gives one shared instance from system() whose access request always yields true and whose
 * settings call does nothing.
 */
#include "platform/MicrophonePermission.h"

namespace Velmo {

namespace {

class SystemMicrophonePermission final : public IMicrophonePermission {
public:
    QCoro::Task<bool> requestAccess() override { co_return true; }
    void openSettings() override {}
};

} // namespace

IMicrophonePermission &IMicrophonePermission::system()
{
    static SystemMicrophonePermission permission;
    return permission;
}

} // namespace Velmo
