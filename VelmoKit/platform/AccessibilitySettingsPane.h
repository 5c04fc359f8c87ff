// The user's way to this program's "Accessibility" access: turning the desktop's assistive
// technologies on directly, or else opening the desktop's accessibility settings, where
// the user turns them on. GnomeAccessibilitySettingsPane (platform/linux) is this
// desktop's; RecordingAccessibilitySettingsPane counts the requests.
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

class AccessibilitySettingsPane {
public:
    virtual ~AccessibilitySettingsPane() = default;
    // On the user's click only. Nothing when they are on now; otherwise why not.
    virtual std::optional<QString> turnOnAssistiveTechnologies() = 0;
    // False when the desktop has no such pane.
    virtual bool open() = 0;
};

// What one click on an Accessibility action did.
struct AccessibilityRequest {
    enum class Outcome {
        turnedOn,       // granted now: the next check shows it
        settingsOpened, // the user finishes it in the desktop's settings
        manual,         // neither could be done: the user needs the steps and `reason`
    };
    Outcome outcome = Outcome::manual;
    QString reason;
};

// Turns assistive technologies on; where that fails, opens the settings; where that fails
// too, says why (both reasons, for the user).
AccessibilityRequest requestAccessibilityAccess(AccessibilitySettingsPane &pane);
// How the user turns assistive technologies on by hand, after `reason` when there is one.
QString accessibilityManualSteps(const QString &reason = {});

// A desktop that cannot turn assistive technologies on by itself unless `turnOnFailure`
// is cleared, and whose settings pane opens while `settingsExist`.
class RecordingAccessibilitySettingsPane final : public AccessibilitySettingsPane {
public:
    std::optional<QString> turnOnAssistiveTechnologies() override
    {
        ++turnOnCalls;
        return turnOnFailure;
    }
    bool open() override
    {
        ++openCalls;
        return settingsExist;
    }
    std::optional<QString> turnOnFailure = QStringLiteral("No accessibility bus.");
    bool settingsExist = true;
    int turnOnCalls = 0;
    int openCalls = 0;
};

} // namespace Velmo
