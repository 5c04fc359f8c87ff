// This platform's permission answers. A desktop Linux session grants both to every
// application: there is no per-app microphone prompt and no accessibility trust list.
#pragma once

#include "platform/PermissionChecks.h"

namespace Velmo {

class DesktopPermissionChecks final : public PermissionChecks {
public:
    bool microphoneAuthorized() const override { return true; }
    bool accessibilityTrusted() const override { return true; }
};

} // namespace Velmo
