// This platform's permission answers. A desktop Linux session has no per-application
// microphone prompt and no accessibility trust list, so each is read from what the
// program really needs: the microphone is usable when the audio server lists a capture
// device, and "accessibility" means the AT-SPI bus is reachable on the session bus and
// assistive technologies are enabled (other programs then publish their accessibility
// trees). Both are read anew on every call; the D-Bus reads wait at most half a second.
#pragma once

#include "platform/AudioInputCatalog.h"
#include "platform/PermissionChecks.h"

#include <memory>

namespace Velmo {

class DesktopPermissionChecks final : public PermissionChecks {
public:
    explicit DesktopPermissionChecks(std::shared_ptr<AudioInputCatalog> microphones);

    bool microphoneAuthorized() const override;
    bool accessibilityTrusted() const override;

private:
    std::shared_ptr<AudioInputCatalog> m_microphones;
};

} // namespace Velmo
