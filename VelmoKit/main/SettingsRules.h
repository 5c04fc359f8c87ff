// What the Settings page says: whether the hotkey works (its sentence, tone and icon, with
// the short "just detected" window after a press), the permissions' readiness and rows,
// the open-at-login line, the microphone in use and the version.
#pragma once

#include "core/AppEnums.h"
#include "core/LaunchAtLogin.h"
#include "ui/DesignTokens.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace Velmo {

// The hotkey fields of AppState the page reads.
struct HotkeyRegistrationSnapshot {
    HotkeyMode mode = HotkeyMode::fn;
    HotkeyRegistrationState state = HotkeyRegistrationState::unknown;
    std::optional<HotkeyMode> registeredMode;
    std::optional<QString> error;
    std::optional<HotkeyMode> lastDetectedMode;
    std::optional<QDateTime> lastDetectedAt;
};

// A press of the chosen key counts as "just detected" for this long.
inline constexpr std::chrono::milliseconds hotkeyDetectionWindow{8000};

// Time left of the detection window, none when the last press does not count (another
// mode, none, or too old). A press stamped in the future counts until 8 s after its stamp.
std::optional<std::chrono::milliseconds> hotkeyDetectionTimeLeft(const HotkeyRegistrationSnapshot &hotkey,
                                                                 const QDateTime &now);

struct HotkeyStatus {
    QString text;
    DesignTokens::Tone tone = DesignTokens::Tone::Neutral;
    QString icon;
    // Told to a screen reader as it comes: the key's answer (registered, refused, heard),
    // not the wait for it.
    bool announced = false;

    bool operator==(const HotkeyStatus &) const = default;
};

HotkeyStatus hotkeyStatus(const HotkeyRegistrationSnapshot &hotkey, const QDateTime &now);

enum class PermissionKind { microphone, accessibility };
// What the user can do about a permission. This desktop never prompts for one, so a
// missing permission is always mended in the desktop's own settings.
enum class PermissionRecovery { granted, needsSystemSettings };

struct PermissionRowText {
    QString icon;
    QString title;
    QString subtitle;
    QString trailing; // empty: none
    DesignTokens::Tone tone;
    QString actionTitle; // empty: no action
};

PermissionRowText permissionRow(PermissionKind kind, bool granted);

struct Readiness {
    QString icon;
    QString subtitle;
    DesignTokens::Tone tone;
    QString badge; // "1/2"
};

Readiness permissionReadiness(bool microphone, bool accessibility);

// The recovery notice: after a permission action it asks for a recheck.
QString permissionRecoveryNotice(bool needsRecheck);
// What to do by hand when the desktop has no settings page to open for `kind`.
QString permissionManualSteps(PermissionKind kind, const QString &reason = {});

struct LaunchAtLoginLine {
    QString text;
    DesignTokens::Tone tone = DesignTokens::Tone::Neutral;
};

LaunchAtLoginLine launchAtLoginLine(bool enabled, const LaunchAtLoginRegistrationStatus &status);

// The chosen microphone's name when it is connected, else the default input's, else
// "System Default".
QString microphoneInputName(const std::optional<QString> &preferredName, const std::optional<QString> &defaultName);

// "Velmo Rire v1.2.3"; an empty version reads "0.0.0".
QString versionLine(const QString &version);

} // namespace Velmo
