// The main window's model over a real AppState (in-memory preferences), the real
// AuthManager against the local fake sign-in service, and a manual clock set to a time of
// the test's choice. The Settings page gets settable permissions and microphones, a
// recorded accessibility settings page and the real name saver.
#pragma once

#include "audio/AudioInputManager.h"
#include "core/AppState.h"
#include "core/PreferenceStore.h"
#include "main/MainWindowModel.h"
#include "main/ProfileNameSaver.h"
#include "main/SettingsServices.h"
#include "onboarding/SignInFixture.h"
#include "platform/AccessibilitySettingsPane.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryLoginItem.h"
#include "platform/PermissionChecks.h"

namespace Velmo::Testing {

// A desktop whose accessibility settings page may be missing, and which turns assistive
// technologies on by itself only once `turnOnFailure` is cleared.
class SettingsPaneModel final : public AccessibilitySettingsPane {
public:
    std::optional<QString> turnOnAssistiveTechnologies() override
    {
        ++turnOnCalls;
        return turnOnFailure;
    }
    bool open() override
    {
        ++openCalls;
        return exists;
    }
    std::optional<QString> turnOnFailure = QStringLiteral("No accessibility bus.");
    bool exists = true;
    int turnOnCalls = 0;
    int openCalls = 0;
};

class MainFixture : public SignInFixture {
public:
    MainFixture() { mainWindow.setSettingsServices(&settingsServices); }

    // The manual clock at `hour`:`minute` local time today.
    void setLocalTime(int hour, int minute)
    {
        const QDateTime now = clock.now().toLocalTime();
        const QDateTime wanted(now.date().addDays(1), QTime(hour, minute));
        clock.advance(std::chrono::milliseconds(now.msecsTo(wanted)));
    }

    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState appState{store, loginItem, activation};
    AuthManager &signInService = makeAuth();
    MainWindowModel mainWindow{appState, signInService, clock, opener};

    std::shared_ptr<InMemoryAudioInputCatalog> microphones = std::make_shared<InMemoryAudioInputCatalog>();
    AudioInputManager audioInputs{microphones};
    InMemoryPermissionChecks permissions;
    SettingsPaneModel accessibilityPane;
    ProfileNameSaver profileSaver{signInService, clock};
    int updateChecks = 0;
    bool updatesAvailable = false;
    SettingsServices settingsServices{.profileSaver = profileSaver,
                                      .audioInputs = audioInputs,
                                      .permissions = permissions,
                                      .accessibilitySettings = accessibilityPane,
                                      .canCheckForUpdates = [this] { return updatesAvailable; },
                                      .checkForUpdates = [this] { ++updateChecks; },
                                      .version = QStringLiteral("2.4.1")};
};

} // namespace Velmo::Testing
