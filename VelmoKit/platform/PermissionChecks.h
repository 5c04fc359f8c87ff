// The two user permissions the app needs: microphone access and the right to read and
// drive other applications (hotkeys, selection, paste). The shell copies them into
// AppState. DesktopPermissionChecks (platform/linux) is this platform's; tests use a settable model.
#pragma once

namespace Velmo {

class PermissionChecks {
public:
    virtual ~PermissionChecks() = default;
    virtual bool microphoneAuthorized() const = 0;
    virtual bool accessibilityTrusted() const = 0;
};

class InMemoryPermissionChecks final : public PermissionChecks {
public:
    bool microphoneAuthorized() const override { return microphone; }
    bool accessibilityTrusted() const override { return accessibility; }

    bool microphone = false;
    bool accessibility = false;
};

} // namespace Velmo
