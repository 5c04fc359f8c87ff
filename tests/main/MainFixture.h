// The main window's model over a real AppState (in-memory preferences), the real
// AuthManager against the local fake sign-in service, and a manual clock set to a time of
// the test's choice.
#pragma once

#include "core/AppState.h"
#include "core/PreferenceStore.h"
#include "main/MainWindowModel.h"
#include "onboarding/SignInFixture.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryLoginItem.h"

namespace Velmo::Testing {

class MainFixture : public SignInFixture {
public:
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
};

} // namespace Velmo::Testing
