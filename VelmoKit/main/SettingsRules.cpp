#include "main/SettingsRules.h"

#include "platform/AccessibilitySettingsPane.h"

#include "core/HotkeyBinding.h"

namespace Velmo {

using Tone = DesignTokens::Tone;

std::optional<std::chrono::milliseconds> hotkeyDetectionTimeLeft(const HotkeyRegistrationSnapshot &hotkey,
                                                                 const QDateTime &now)
{
    if (hotkey.lastDetectedMode != hotkey.mode || !hotkey.lastDetectedAt || !hotkey.lastDetectedAt->isValid()
        || !now.isValid())
        return std::nullopt;
    const std::chrono::milliseconds elapsed{hotkey.lastDetectedAt->msecsTo(now)};
    if (elapsed >= hotkeyDetectionWindow)
        return std::nullopt;
    return hotkeyDetectionWindow - elapsed;
}

namespace {

QString registrationSentence(const HotkeyRegistrationSnapshot &hotkey)
{
    const QString key = hotkeyKeyName(hotkey.mode);
    switch (hotkey.state) {
    case HotkeyRegistrationState::registering:
        //% "Registering %1…"
        return qtTrId("settings.hotkey.registering").arg(key);
    case HotkeyRegistrationState::registered:
        if (hotkey.registeredMode == hotkey.mode) {
            //% "%1 is registered. Hold it now to try Velmo Rire."
            return qtTrId("settings.hotkey.registered").arg(key);
        }
        break;
    case HotkeyRegistrationState::failed:
        if (hotkey.error)
            return *hotkey.error;
        //% "Couldn't confirm this shortcut. Try another shortcut or recheck Accessibility permission."
        return qtTrId("settings.hotkey.unconfirmed");
    case HotkeyRegistrationState::unknown:
        break;
    }
    //% "%1 selected. Waiting for registration feedback…"
    return qtTrId("settings.hotkey.selected").arg(key);
}

} // namespace

HotkeyStatus hotkeyStatus(const HotkeyRegistrationSnapshot &hotkey, const QDateTime &now)
{
    if (hotkeyDetectionTimeLeft(hotkey, now)) {
        //% "%1 detected. You're ready to use Velmo Rire."
        return {qtTrId("settings.hotkey.detected").arg(hotkeyKeyName(hotkey.mode)), Tone::Success,
                QStringLiteral("checkmark.circle.fill"), true};
    }
    const QString text = registrationSentence(hotkey);
    switch (hotkey.state) {
    case HotkeyRegistrationState::registered:
        return {text, Tone::Info, QStringLiteral("keyboard.badge.ellipsis"), hotkey.registeredMode == hotkey.mode};
    case HotkeyRegistrationState::failed:
        return {text, Tone::Warning, QStringLiteral("exclamationmark.triangle.fill"), true};
    case HotkeyRegistrationState::unknown:
    case HotkeyRegistrationState::registering:
        break;
    }
    return {text, Tone::Neutral, QStringLiteral("keyboard")};
}

PermissionRowText permissionRow(PermissionKind kind, bool granted)
{
    const bool microphone = kind == PermissionKind::microphone;
    PermissionRowText row;
    row.icon = microphone ? QStringLiteral("mic.fill") : QStringLiteral("accessibility");
    //% "Microphone"
    row.title = microphone ? qtTrId("permission.microphone")
                           //% "Accessibility"
                           : qtTrId("permission.accessibility");
    if (granted) {
        //% "Ready for voice input and text insertion"
        row.subtitle = qtTrId("permission.ready.subtitle");
        //% "Granted"
        row.trailing = qtTrId("permission.granted");
        row.tone = Tone::Success;
        return row;
    }
    //% "Connect a microphone or turn one on in your sound settings, then recheck"
    row.subtitle = microphone ? qtTrId("permission.microphone.settings.subtitle")
                              //% "Turn on assistive technologies in your desktop's accessibility settings, then recheck"
                              : qtTrId("permission.accessibility.settings.subtitle");
    row.tone = Tone::Warning;
    //% "Open Settings"
    row.actionTitle = microphone ? qtTrId("permission.openSettings")
                                 //% "Turn On"
                                 : qtTrId("permission.accessibility.turnOn");
    return row;
}

Readiness permissionReadiness(bool microphone, bool accessibility)
{
    const bool ready = microphone && accessibility;
    const int granted = int(microphone) + int(accessibility);
    //% "Microphone and Accessibility are ready"
    return {ready ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("exclamationmark.triangle.fill"),
            ready ? qtTrId("home.readiness.permissions.ready")
                  //% "Recover missing access below"
                  : qtTrId("home.readiness.permissions.missing"),
            ready ? Tone::Success : Tone::Warning, QStringLiteral("%1/2").arg(granted)};
}

QString permissionRecoveryNotice(bool needsRecheck)
{
    if (needsRecheck) {
        //% "After changing your desktop's settings, click Recheck so Velmo Rire can confirm access."
        return qtTrId("permission.recheckHint");
    }
    //% "Velmo Rire needs Microphone and Accessibility access to listen and insert text."
    return qtTrId("permission.recoveryHint");
}

QString permissionManualSteps(PermissionKind kind, const QString &reason)
{
    if (kind == PermissionKind::microphone) {
        //% "This desktop has no microphone permission to grant: plug in or unmute a microphone in your sound settings, then click Recheck."
        return qtTrId("permission.microphone.manualSteps");
    }
    return accessibilityManualSteps(reason);
}

LaunchAtLoginLine launchAtLoginLine(bool enabled, const LaunchAtLoginRegistrationStatus &status)
{
    using Kind = LaunchAtLoginRegistrationStatus::Kind;
    if (!enabled) {
        //% "Disabled. Turn this on to keep Velmo Rire ready after restart."
        return {qtTrId("settings.launchAtLogin.disabled"), Tone::Neutral};
    }
    switch (status.kind()) {
    case Kind::enabled:
        //% "Velmo Rire will start automatically when you sign in."
        return {qtTrId("settings.launchAtLogin.enabled"), Tone::Success};
    case Kind::disabled:
        //% "Enabled by default; Velmo Rire will be added to your startup applications."
        return {qtTrId("settings.launchAtLogin.pending"), Tone::Info};
    case Kind::requiresApproval:
        //% "Switched off in your desktop's startup applications; turn it on there."
        return {qtTrId("settings.launchAtLogin.requiresApproval"), Tone::Warning};
    case Kind::unavailable:
        //% "Startup applications are unavailable in this build."
        return {qtTrId("settings.launchAtLogin.unavailable"), Tone::Error};
    case Kind::failed:
        break;
    }
    //% "Couldn't update startup applications: %1"
    return {qtTrId("settings.launchAtLogin.failed").arg(status.message()), Tone::Error};
}

QString microphoneInputName(const std::optional<QString> &preferredName, const std::optional<QString> &defaultName)
{
    if (preferredName)
        return *preferredName;
    if (defaultName)
        return *defaultName;
    //% "System Default"
    return qtTrId("audioInput.systemDefault");
}

QString versionLine(const QString &version)
{
    return QStringLiteral("Velmo Rire v") + (version.isEmpty() ? QStringLiteral("0.0.0") : version);
}

} // namespace Velmo
