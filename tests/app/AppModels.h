// The composition root's outside world as in-process models and local fakes of the backend
// and the sign-in service: a returning user whose onboarding is done. For the composition
// tests and the app's benchmarks.
#pragma once

#include "AppComposition.h"

#include "core/AuthSession.h"
#include "fakes/FakeAuthService.h"
#include "fakes/FakeHttpServer.h"
#include "platform/InMemoryAccessibilityTree.h"
#include "platform/InMemoryAudioRoute.h"
#include "platform/InMemoryClipboard.h"
#include "platform/InMemoryKeyboard.h"
#include "platform/InMemoryLoginItem.h"
#include "platform/InMemoryMicrophoneBackend.h"
#include "platform/InMemoryWebSocket.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

namespace Velmo::Testing {

// The one user the fake sign-in service knows; storeAlicesSession issues its session for this same
// id, so the two must stay in step.
inline const QString aliceId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
inline const QString languagesPath = QStringLiteral("/api/output-languages");

struct AppModels {
    AppModels()
    {
        // Registers the user whose session storeAlicesSession issues later; without it that call
        // would have no user to issue for.
        auth.addUser({aliceId, "alice@example.com", {}});
        auth.setProfile({{"id", aliceId}, {"display_name", "Alice"}});
        // The handler builds the configuration on each request, so every GET returns the same
        // body: the built-in languages, with the user's preferred list auto, de, fr and de chosen.
        backend.route("GET", languagesPath, [](const HttpRequest &) {
            const OutputLanguageConfiguration alices{"2026-06-01-a", OutputLanguageConfiguration::builtInLanguages(),
                                                     {{"auto", "de", "fr"}, QString("de")}};
            return HttpResponse::json(200, alices.toJsonData());
        });
    }

    // Each call makes fresh stores and overwrites the raw pointer fields below, so those pointers
    // refer to the platform returned last; the objects they point to are owned by whoever holds
    // that platform.
    PlatformServices models()
    {
        PlatformServices platform;
        auto preferenceStore = std::make_unique<InMemoryPreferenceStore>();
        // The pointer is taken before the move, since the move leaves preferenceStore empty.
        preferences = preferenceStore.get();
        // A returning user: onboarding was finished in an earlier run.
        preferences->set("onboardingCompleted", true);
        platform.preferences = std::move(preferenceStore);
        auto sessionStore = std::make_unique<InMemorySessionStore>();
        sessions = sessionStore.get();
        platform.sessionStore = std::move(sessionStore);
        auto browser = std::make_unique<RecordingUrlOpener>();
        opener = browser.get();
        platform.urlOpener = std::move(browser);
        auto item = std::make_unique<InMemoryLoginItem>();
        loginItem = item.get();
        platform.loginItem = std::move(item);
        platform.activation = std::make_unique<RecordedApplicationActivation>();
        auto checks = std::make_unique<InMemoryPermissionChecks>();
        // Only the microphone is granted here; tests that need more set it on permissions after
        // this call.
        checks->microphone = true;
        permissions = checks.get();
        platform.permissions = std::move(checks);
        platform.audioInputs = std::make_shared<InMemoryAudioInputCatalog>();
        // The audio models and platform.clock share this ManualClock, so moving the clock moves
        // both, and AppModels must outlive the app that uses it.
        platform.audio = {std::make_shared<InMemoryMicrophoneBackend>(), std::make_shared<InMemoryAudioRouteProvider>(),
                          std::make_shared<InMemorySilentOutputStreamFactory>(), [](double) {}, &clock};
        platform.webSockets = std::make_shared<InMemoryWebSocketFactory>();
        platform.clock = &clock;
        // The keyboard is made once per AppModels, so every platform built here takes its hotkeys
        // from the same in-memory keyboard.
        platform.hotkeys = keyboard->platform();
        platform.accessibilityTree = std::make_unique<InMemoryAccessibilityTree>();
        platform.clipboard = std::make_unique<InMemoryClipboard>();
        platform.keySynthesizer = std::make_unique<ScriptedKeySynthesizer>();
        platform.accessibilitySettingsPane = std::make_unique<RecordingAccessibilitySettingsPane>();
        return platform;
    }

    AppConfig config() const
    {
        const QString api = backend.baseUrl();
        return AppConfig({{"VelmoAPIScheme", "http"},
                          {"VelmoAPIBaseURL", api.mid(api.indexOf("://") + 3)},
                          {"SupabaseScheme", "http"},
                          {"SupabaseURL", auth.hostAndPort()},
                          {"SupabaseAnonKey", auth.anonKey()},
                          {"VelmoURLScheme", "velmo"}});
    }

    // Alice signed in during an earlier run.
    void storeAlicesSession()
    {
        // The token response is stamped with the manual clock's current reading, not wall time.
        const AuthSession session = AuthSession::fromTokenResponse(auth.issueSession(aliceId), clock.now());
        // sessions is null until models() has run, so this must follow it; the stored session is
        // there when the app starts.
        sessions->setValue("session", session.toStorage());
    }

    void startUp(AppComposition &app)
    {
        // The lambda holds app by reference, so app must outlive the start; the result is taken
        // here and not returned.
        finish(start([&app](CancellationToken token) { return app.start(token); })).take();
    }

    static QStringList cycleOf(AppComposition &app)
    {
        // Reads the preferred list from the configuration the app holds at the time of the call.
        return app.languages().configuration().userPreferences.preferredOutputLanguages;
    }

    FakeAuthService auth;
    FakeHttpServer backend;
    ManualClock clock;
    // These five pointers borrow objects that the returned platform owns; they are null until
    // models() runs.
    InMemoryPreferenceStore *preferences = nullptr;
    InMemorySessionStore *sessions = nullptr;
    RecordingUrlOpener *opener = nullptr;
    InMemoryLoginItem *loginItem = nullptr;
    InMemoryPermissionChecks *permissions = nullptr;
    std::shared_ptr<InMemoryKeyboard> keyboard = InMemoryKeyboard::create();
};


} // namespace Velmo::Testing
