// The Writing page's model over the main window's fixture, with the output-language and
// prompt-template caches talking to a local fake backend, and Alice signed in with a
// profile row in the fake sign-in service.
#pragma once

#include "core/APIClient.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PromptTemplateCache.h"
#include "fakes/FakeHttpServer.h"
#include "main/MainFixture.h"
#include "main/WritingPageModel.h"

#include <QJsonDocument>

namespace Velmo::Testing {

class WritingFixture : public MainFixture {
public:
    static inline const QString languagesPath = QStringLiteral("/api/output-languages");
    static inline const QString templatePath = QStringLiteral("/api/prompt/template");

    WritingFixture() { mainWindow.setWritingServices(languages, promptTemplates); }

    // Alice signs in; her profile row holds `nativeLanguage` (none when empty).
    void signInAlice(const QString &nativeLanguage = {})
    {
        QJsonObject row{{"id", aliceId}, {"display_name", "Alice"}, {"country", "NZ"}};
        row.insert("native_language", nativeLanguage.isEmpty() ? QJsonValue() : QJsonValue(nativeLanguage));
        authService.setProfile(row);
        restoreAlicesSession();
    }

    // The catalogue the backend answers with: the built-in languages and `cycle`.
    static QByteArray configurationAnswer(const QStringList &cycle, const OutputLanguageList &languages =
                                                                        OutputLanguageConfiguration::builtInLanguages())
    {
        OutputLanguageConfiguration configuration = LanguageConfigurationCache::builtInConfiguration();
        configuration.version = QStringLiteral("2026-06-01-a");
        configuration.languages = languages;
        configuration.userPreferences = {cycle, QStringLiteral("auto")};
        return configuration.toJsonData();
    }

    // A fresh stored catalogue of `catalogue` holding `cycle`, as if fetched a moment ago.
    void storeCycle(const QStringList &cycle,
                    const OutputLanguageList &catalogue = OutputLanguageConfiguration::builtInLanguages())
    {
        backend.script("POST", languagesPath, {HttpResponse::json(200, configurationAnswer(cycle, catalogue))});
        ASSERT_TRUE(finish(start([&](CancellationToken token) {
                        return languages.savePreferences(cycle, std::nullopt, token);
                    })).isSuccess());
        backend.clearRequests();
    }

    // The cycles posted (the catalogue is fetched from the same path).
    std::vector<HttpRequest> languageSaves() const { return backend.requestsTo("POST", languagesPath); }

    // A page model as the Writing page makes it: the window's model set, then shown.
    std::unique_ptr<WritingPageModel> showPage()
    {
        auto page = std::make_unique<WritingPageModel>();
        page->setMainWindow(&mainWindow);
        page->appear();
        settle();
        return page;
    }

    FakeHttpServer backend;
    APIClient api{signInService, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    LanguageConfigurationCache languages{store, api, clock};
    PromptTemplateCache promptTemplates{
        store, signInService, PromptTemplateCacheSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
};

} // namespace Velmo::Testing
