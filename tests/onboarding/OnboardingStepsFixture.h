// The onboarding steps' models over the real services: the AuthManager against the local
// fake sign-in service (Alice's profile row), the output-language cache against a local
// backend, an AppState on in-memory preferences, all on one manual clock.
#pragma once

#include "core/APIClient.h"
#include "core/AppState.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "onboarding/SignInFixture.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryLoginItem.h"

#include <QJsonDocument>

namespace Velmo::Testing {

class OnboardingStepsFixture : public SignInFixture {
public:
    static inline const QString outputLanguagesPath = QStringLiteral("/api/output-languages");

    OnboardingStepsFixture()
    {
        authService.setProfile({{"id", aliceId}});
        makeAuth();
        answerSaves(SaveAnswer::saved);
    }

    // How the backend answers the cycles posted from now on.
    enum class SaveAnswer {
        saved,   // stores the cycle and answers with the catalogue around it
        held,    // the same answer, sent at backend.releaseHeld()
        dropped, // the connection closes unanswered (offline)
    };
    void answerSaves(SaveAnswer answer)
    {
        backend.route("POST", outputLanguagesPath, [answer](const HttpRequest &request) {
            if (answer == SaveAnswer::dropped)
                return HttpResponse{.dropConnection = true};
            const std::optional<OutputLanguagePreferences> posted =
                OutputLanguagePreferences::fromJson(QJsonDocument::fromJson(request.body).object());
            const OutputLanguageConfiguration configuration{"2026-06-01-a", OutputLanguageConfiguration::builtInLanguages(),
                                                            posted.value_or(OutputLanguagePreferences{})};
            HttpResponse response = HttpResponse::json(200, configuration.toJsonData());
            response.hold = answer == SaveAnswer::held;
            return response;
        });
    }

    // The cycles posted (the catalogue is fetched from the same path).
    std::vector<HttpRequest> savesSent() const { return backend.requestsTo("POST", outputLanguagesPath); }
    static QJsonObject bodyOf(const HttpRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

    FakeHttpServer backend;
    FakeAccessTokenProvider tokens;
    InMemoryPreferenceStore store;
    APIClient client{tokens, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    LanguageConfigurationCache languages{store, client, clock};
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState appState{store, loginItem, activation};
};

} // namespace Velmo::Testing
