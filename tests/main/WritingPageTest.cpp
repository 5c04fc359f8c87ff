// The Writing page's rules and model: the manager sheet's draft (limit, duplicates, Auto,
// locked and vanished languages), the list it saves and the body the backend receives, a
// failed save, suggestions and search; the native language's name, its sheet and its saves
// into the profile row (ordered, the last choice kept, nothing sent for a mere visit); and
// Rire Mode's forced template fetch.
#include "main/OutputLanguageDraft.h"
#include "main/WritingFixture.h"
#include "main/WritingRules.h"

#include <QJsonArray>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Every rules test reads names in this locale, which is why the expected names are English words
// such as "English", "Japanese" and "Mandarin Chinese".
const LocaleInfo writingEnglish = LocaleInfo::fromIdentifier("en_US");

// Each helper and expectation uses the built-in catalogue, so the tests and the code under test
// compare against the same list of options.
const OutputLanguageList &writingCatalogue()
{
    return OutputLanguageConfiguration::builtInLanguages();
}

// Returns a copy of the catalogue with `change` applied to each option whose id matches; an id
// absent from the catalogue yields an unchanged copy, and the shared catalogue itself is never
// touched.
OutputLanguageList withWritingChange(const QString &id, const std::function<void(OutputLanguageOption &)> &change)
{
    OutputLanguageList languages = writingCatalogue();
    for (OutputLanguageOption &option : languages)
        if (option.id == id)
            change(option);
    return languages;
}

// Keeps the catalogue's order, so comparisons with QStringList also check ordering.
QStringList writingIdsOf(const OutputLanguageList &options)
{
    QStringList ids;
    for (const OutputLanguageOption &option : options)
        ids.append(option.id);
    return ids;
}

// Reads the "id" key of each choice map in order; a choice that is not a map contributes an empty
// string.
QStringList writingChoiceIds(const QVariantList &choices)
{
    QStringList ids;
    for (const QVariant &choice : choices)
        ids.append(choice.toMap().value("id").toString());
    return ids;
}

// Returns the first choice whose "id" matches, or an empty map, on which value("enabled").toBool()
// and similar reads give false.
QVariantMap writingChoiceFor(const QVariantList &choices, const QString &id)
{
    for (const QVariant &choice : choices)
        if (choice.toMap().value("id") == id)
            return choice.toMap();
    return {};
}

// Falls back to a default-constructed option when no id matches, so a mistyped id still compiles
// but toggles an option with an empty id.
OutputLanguageOption writingOption(const QString &id, const OutputLanguageList &languages = writingCatalogue())
{
    for (const OutputLanguageOption &option : languages)
        if (option.id == id)
            return option;
    return {};
}

// The draft rules

TEST(OutputLanguageDraft, AddAndRemoveKeepAutoFirstAndNeverPassFive)
{
    // Only this copy has Korean locked; the two locked cases toggle this option, while every other
    // case uses the unmodified catalogue.
    const OutputLanguageList locked = withWritingChange("ko", [](auto &option) { option.locked = true; });
    // One row per draft rule: a starting draft, one edit, and the ids expected afterwards, with
    // the name printed on failure.
    struct Case {
        const char *name;
        QStringList draft;
        std::function<void(OutputLanguageDraft &)> edit;
        QStringList expected;
    };
    // The limit counts Auto: "the fifth entry fits" starts at four (Auto plus three), adds French
    // and ends at five, while the next case starts at five and the added German is ignored.
    const QList<Case> cases = {
        {"a language is appended", {"auto", "en"}, [](auto &d) { d.add("ja"); }, {"auto", "en", "ja"}},
        {"a language word is added canonical", {"auto"}, [](auto &d) { d.add("japanese"); }, {"auto", "ja"}},
        {"a duplicate changes nothing", {"auto", "en"}, [](auto &d) { d.add(" english "); }, {"auto", "en"}},
        {"auto is never added", {"auto", "en"}, [](auto &d) { d.add("auto"); }, {"auto", "en"}},
        {"blank means auto", {"auto", "en"}, [](auto &d) { d.add("  "); }, {"auto", "en"}},
        {"the fifth entry fits", {"auto", "en", "ja", "ko"}, [](auto &d) { d.add("fr"); }, {"auto", "en", "ja", "ko", "fr"}},
        {"a sixth does not", {"auto", "en", "ja", "ko", "fr"}, [](auto &d) { d.add("de"); },
         {"auto", "en", "ja", "ko", "fr"}},
        {"auto stays", {"auto", "en"}, [](auto &d) { d.remove("auto"); }, {"auto", "en"}},
        {"removal keeps the order", {"auto", "en", "ja", "fr"}, [](auto &d) { d.remove("ja"); }, {"auto", "en", "fr"}},
        {"a locked language is not added", {"auto"}, [&](auto &d) { d.toggle(writingOption("ko", locked)); }, {"auto"}},
        {"a locked language in the draft can go", {"auto", "ko"}, [&](auto &d) { d.toggle(writingOption("ko", locked)); },
         {"auto"}},
        {"a full draft takes no more", {"auto", "en", "ja", "ko", "fr"}, [](auto &d) { d.toggle(writingOption("de")); },
         {"auto", "en", "ja", "ko", "fr"}},
        {"a full draft still lets one go", {"auto", "en", "ja", "ko", "fr"},
         [](auto &d) { d.toggle(writingOption("ja")); }, {"auto", "en", "ko", "fr"}},
    };
    // A fresh draft per case keeps the edits of one case from leaking into the next.
    for (const Case &c : cases) {
        OutputLanguageDraft draft(c.draft);
        c.edit(draft);
        EXPECT_EQ(draft.ids(), c.expected) << c.name;
    }
}

TEST(OutputLanguageDraft, TheSavedListPutsAutoFirstAndHoldsFiveAtMost)
{
    // The saved list always starts with Auto and is cut to five: six non-Auto ids become Auto plus
    // the first four ("en","ja","ko","fr"), and an empty draft saves just Auto.
    const QList<std::pair<QStringList, QStringList>> cases = {
        {{}, {"auto"}},
        {{"auto", "en"}, {"auto", "en"}},
        {{"en", "auto", "ja"}, {"auto", "en", "ja"}},
        {{"en", "ja", "ko", "fr", "de", "it"}, {"auto", "en", "ja", "ko", "fr"}},
        {{"auto", "en", "ja", "ko", "fr", "de"}, {"auto", "en", "ja", "ko", "fr"}},
    };
    for (const auto &[draft, saved] : cases)
        EXPECT_EQ(OutputLanguageDraft(draft).listToSave(), saved) << draft.join(',').toStdString();
}

// The catalogue rules

TEST(WritingRules, SearchIsTrimmedCaseInsensitiveOverIdNameAndTargetLanguage)
{
    // An empty query returns the catalogue less one entry, with Auto absent, so here every other
    // built-in language is listed.
    const QStringList all = writingIdsOf(filteredOutputLanguages(writingCatalogue(), "", writingEnglish));
    EXPECT_EQ(all.size(), writingCatalogue().size() - 1);
    EXPECT_FALSE(all.contains("auto"));

    // "en" matches by id and by name: English by its id, French because "French" contains "en";
    // Japanese matches neither.
    const QStringList en = writingIdsOf(filteredOutputLanguages(writingCatalogue(), "en", writingEnglish));
    // Surrounding whitespace and letter case are ignored: " EN \n" yields exactly the list "en"
    // does.
    EXPECT_EQ(writingIdsOf(filteredOutputLanguages(writingCatalogue(), " EN \n", writingEnglish)), en);
    EXPECT_TRUE(en.contains("en"));
    EXPECT_TRUE(en.contains("fr")) << "French";
    EXPECT_FALSE(en.contains("ja"));
    // Neither id nor English name contains "mandarin", so these two are found through their target
    // language.
    EXPECT_EQ(writingIdsOf(filteredOutputLanguages(writingCatalogue(), "mandarin", writingEnglish)),
              QStringList({"zh-Hans", "zh-Hant"}))
        << "the target language is searched";
    EXPECT_TRUE(filteredOutputLanguages(writingCatalogue(), "klingon", writingEnglish).isEmpty());
    // A disabled language drops out of search even when its name matches the query exactly.
    const OutputLanguageList disabled = withWritingChange("en", [](auto &option) { option.enabled = false; });
    EXPECT_FALSE(writingIdsOf(filteredOutputLanguages(disabled, "english", writingEnglish)).contains("en"));
}

TEST(WritingRules, SuggestionsAreTheLocalesEnabledLanguagesCappedAtSixOrEveryLanguage)
{
    // Suggestion words are turned into canonical ids ("japanese" to "ja"), while Auto and the
    // unknown "xx" are dropped; the input order is kept.
    EXPECT_EQ(writingIdsOf(suggestedOutputLanguages(writingCatalogue(), {"auto", "japanese", "en", "xx"})),
              QStringList({"ja", "en"}));
    // Eight recognised ids come back as the first six, in the order given.
    EXPECT_EQ(writingIdsOf(suggestedOutputLanguages(writingCatalogue(), {"ja", "en", "ko", "fr", "de", "it", "es", "ru"})),
              QStringList({"ja", "en", "ko", "fr", "de", "it"}));
    // When nothing in the input is recognised, the result is the whole searchable list, larger
    // than the cap.
    const QStringList everything = writingIdsOf(suggestedOutputLanguages(writingCatalogue(), {"auto", "xx"}));
    EXPECT_EQ(everything, writingIdsOf(filteredOutputLanguages(writingCatalogue(), "", writingEnglish)));
    EXPECT_GT(everything.size(), maximumLanguageSuggestions) << "no cap without suggestions";
}

TEST(WritingRules, NativeLanguageNamesAndThePreview)
{
    const OutputLanguageList noEnglish = withWritingChange("en", [](auto &option) { option.enabled = false; });
    struct Case {
        QString stored;
        OutputLanguageList languages;
        QString shown;
    };
    // Empty shows "Not set"; an id or a language word shows the catalogue name; a disabled match
    // falls back to the canonical id ("english" shows "en"); an unknown value is shown as stored.
    const QList<Case> cases = {
        {"", writingCatalogue(), "Not set"},
        {"zh-Hans", writingCatalogue(), "Mandarin Chinese"},
        {"english", writingCatalogue(), "English"},
        {"english", noEnglish, "en"},
        {"en", noEnglish, "en"},
        {"not a language", writingCatalogue(), "not a language"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nativeLanguageDisplayName(c.stored, c.languages, writingEnglish), c.shown) << c.stored.toStdString();

    // The preview joins names with arrows and leaves out languages that are not enabled.
    EXPECT_EQ(cyclePreviewText({"auto", "en", "ja"}, writingCatalogue(), writingEnglish), "Auto → English → Japanese");
    EXPECT_EQ(cyclePreviewText({"auto", "en", "ja"}, noEnglish, writingEnglish), "Auto → Japanese");
}

// The page model

class WritingPageTest : public WritingFixture {
public:
    // QJsonObject keeps its keys sorted, so this compact text matches a request body byte for
    // byte; updated_at comes from the fake clock, so the expected body must be built while the
    // clock reads what it read at the write.
    QByteArray profileBody(const QString &nativeLanguage) const
    {
        const QJsonValue value = nativeLanguage.isEmpty() ? QJsonValue() : QJsonValue(nativeLanguage);
        return QJsonDocument(QJsonObject{{"country", "NZ"},
                                         {"display_name", "Alice"},
                                         {"native_language", value},
                                         {"updated_at", clock.now().toUTC().toString(Qt::ISODate)}})
            .toJson(QJsonDocument::Compact);
    }
    // Only PATCH requests count as writes; the profile GETs sent on the same path are left out.
    std::vector<HttpRequest> profileWrites() const
    {
        std::vector<HttpRequest> writes;
        for (const HttpRequest &request : authService.http().requestsTo("/rest/v1/profiles"))
            if (request.method == "PATCH")
                writes.push_back(request);
        return writes;
    }
    // Counted to tell whether the read-back that ends a save has been sent.
    std::size_t profileReads() const
    {
        const auto requests = authService.http().requestsTo("/rest/v1/profiles");
        return std::count_if(requests.begin(), requests.end(), [](const HttpRequest &r) { return r.method == "GET"; });
    }
    // A save ends by reading the profile back; a test that ends before that read was
    // answered would leave it to the next test.
    void waitForTheReadAfterTheLastWrite()
    {
        // The read-back has been sent once the newest request on the profiles path is a GET;
        // settle then lets its answer be handled before the test ends.
        ASSERT_TRUE(waitUntil([&] {
            const auto requests = authService.http().requestsTo("/rest/v1/profiles");
            return !requests.empty() && requests.back().method == "GET";
        }));
        settle();
    }
    // Returns an empty string while the banner is hidden, so a test can compare one value for both
    // visibility and text.
    QString bannerMessage(const WritingPageModel &page) const
    {
        return page.saveStatusBanner().value("visible").toBool() ? page.saveStatusBanner().value("message").toString()
                                                                  : QString();
    }
};

TEST_F(WritingPageTest, TheManagerOpensOnTheStoredCycleAndSavesTheNormalisedDraft)
{
    signInAlice();
    // The cycle is stored before the page is shown, so the page opens on a cached catalogue rather
    // than on the built-in default.
    storeCycle({"auto", "en", "ja"});
    auto page = showPage();
    EXPECT_EQ(writingChoiceIds(page->cycleLanguages()), QStringList({"auto", "en", "ja"}));

    page->openLanguageManager();
    EXPECT_TRUE(page->showingLanguageManager());
    EXPECT_EQ(page->draft().ids(), QStringList({"auto", "en", "ja"}));
    EXPECT_EQ(page->countText(), "3/5");
    EXPECT_EQ(page->statusLine(), "Cycle preview: Auto → English → Japanese");
    // Auto's chip cannot be tapped and carries the lock icon, matching the rule that removing Auto
    // changes nothing.
    EXPECT_FALSE(writingChoiceFor(page->cycleChips(), "auto").value("enabled").toBool()) << "Auto is locked";
    EXPECT_EQ(writingChoiceFor(page->cycleChips(), "auto").value("icon"), "lock.fill");

    // Korean is added, the Auto removal is ignored and English is toggled off, leaving Auto,
    // Japanese and Korean.
    page->toggleOutputLanguage("ko");
    page->removeCycleEntry("auto");
    page->toggleOutputLanguage("en");
    EXPECT_EQ(page->draft().ids(), QStringList({"auto", "ja", "ko"}));

    // The answer is scripted before the save, since the POST goes out as soon as
    // saveLanguagePreferences is called.
    backend.script("POST", languagesPath, {HttpResponse::json(200, configurationAnswer({"auto", "ja", "ko"}))});
    page->saveLanguagePreferences();
    // The saving flag is set synchronously, before any answer arrives.
    EXPECT_TRUE(page->isSavingLanguagePreferences());
    ASSERT_TRUE(waitUntil([&] { return !page->isSavingLanguagePreferences(); }));
    const auto posts = backend.requestsTo(languagesPath);
    ASSERT_EQ(posts.size(), 1u);
    // The body holds only the normalised list; Auto stays first although the edits tried to remove
    // it.
    EXPECT_EQ(posts[0].body, R"({"preferredOutputLanguages":["auto","ja","ko"]})");
    EXPECT_FALSE(page->showingLanguageManager());
    EXPECT_EQ(writingChoiceIds(page->cycleLanguages()), QStringList({"auto", "ja", "ko"})) << "the card shows the answer";
}

TEST_F(WritingPageTest, AFailedSaveSaysSoAndKeepsTheSheetAndTheDraft)
{
    signInAlice();
    storeCycle({"auto", "en"});
    auto page = showPage();
    page->openLanguageManager();
    page->toggleOutputLanguage("fr");

    backend.script("POST", languagesPath, {HttpResponse::json(500, R"({"error":"down"})")});
    page->saveLanguagePreferences();
    ASSERT_TRUE(waitUntil([&] { return !page->isSavingLanguagePreferences(); }));
    EXPECT_TRUE(page->showingLanguageManager());
    EXPECT_EQ(page->draft().ids(), QStringList({"auto", "en", "fr"}));
    EXPECT_TRUE(page->languageSaveFailure().startsWith("Couldn’t save your output languages."))
        << page->languageSaveFailure().toStdString();
    // After a failure the card keeps the previously stored cycle, and the draft with French is
    // kept for another attempt.
    EXPECT_EQ(writingChoiceIds(page->cycleLanguages()), QStringList({"auto", "en"})) << "nothing changed locally";

    backend.script("POST", languagesPath, {HttpResponse::json(200, configurationAnswer({"auto", "en", "fr"}))});
    page->saveLanguagePreferences();
    // The failure text is cleared as soon as a new save starts, before that save has an answer.
    EXPECT_TRUE(page->languageSaveFailure().isEmpty()) << "a new attempt clears the message";
    ASSERT_TRUE(waitUntil([&] { return !page->showingLanguageManager(); }));

    // Reopening the sheet after a success shows no old failure.
    page->openLanguageManager();
    EXPECT_TRUE(page->languageSaveFailure().isEmpty());
}

TEST_F(WritingPageTest, AtTheLimitOnlyTheChosenLanguagesStayTappable)
{
    signInAlice();
    storeCycle({"auto", "en", "ja", "ko", "fr"});
    auto page = showPage();
    page->openLanguageManager();
    // Five of five, counting Auto, puts the sheet at its limit.
    EXPECT_EQ(page->countText(), "5/5");
    EXPECT_TRUE(page->atLimit());
    EXPECT_EQ(page->statusLine(), "Limit reached. Remove a language to add another.");

    // At the limit a row already in the draft stays enabled and undimmed, so it can still be
    // removed.
    const QVariantMap chosen = writingChoiceFor(page->languageRows(), "ja");
    EXPECT_TRUE(chosen.value("enabled").toBool());
    EXPECT_FALSE(chosen.value("dimmed").toBool());
    // A row not in the draft is disabled, dimmed and shows the slashed-circle icon.
    const QVariantMap other = writingChoiceFor(page->languageRows(), "de");
    EXPECT_FALSE(other.value("enabled").toBool());
    EXPECT_TRUE(other.value("dimmed").toBool());
    EXPECT_EQ(other.value("icon"), "circle.slash");

    // Toggling an unchosen language at the limit leaves the count at five; removing Japanese then
    // frees a place.
    page->toggleOutputLanguage("de");
    EXPECT_EQ(page->draft().count(), 5);
    page->toggleOutputLanguage("ja");
    EXPECT_EQ(page->draft().ids(), QStringList({"auto", "en", "ko", "fr"}));
    EXPECT_FALSE(page->atLimit());
}

TEST_F(WritingPageTest, ALanguageDisabledWhileTheSheetIsOpenShowsAsUnavailableAndCanBeRemoved)
{
    signInAlice();
    storeCycle({"auto", "en", "ja"});
    auto page = showPage();
    page->openLanguageManager();

    const OutputLanguageList withoutJapanese = withWritingChange("ja", [](auto &option) { option.enabled = false; });
    // The forced refresh answers with Japanese disabled and the cycle without it, as if the
    // catalogue changed while the sheet was open.
    backend.script("GET", languagesPath, {HttpResponse::json(200, configurationAnswer({"auto", "en"}, withoutJapanese))});
    ASSERT_TRUE(finish(start([&](CancellationToken token) { return languages.refresh(true, token); })).isSuccess());

    // The open draft is left as it was and is not rebuilt from the refreshed answer.
    EXPECT_EQ(page->draft().ids(), QStringList({"auto", "en", "ja"})) << "the draft is not rebuilt";
    // The chip for Japanese is marked unavailable yet still enabled, so it can be removed, and it
    // keeps its name; the preview leaves it out.
    const QVariantMap vanished = writingChoiceFor(page->cycleChips(), "ja");
    EXPECT_FALSE(vanished.value("available").toBool());
    EXPECT_TRUE(vanished.value("enabled").toBool());
    EXPECT_EQ(vanished.value("name"), "Japanese");
    EXPECT_EQ(page->statusLine(), "Cycle preview: Auto → English");

    page->removeCycleEntry("ja");
    EXPECT_EQ(page->draft().ids(), QStringList({"auto", "en"}));
}

TEST_F(WritingPageTest, OfflineThePageShowsTheBuiltInCatalogueAtOnce)
{
    signInAlice();
    // The dropped connection means the catalogue fetch gets no answer, so the page must rely on
    // the built-in configuration.
    backend.script("GET", languagesPath, {HttpResponse{.dropConnection = true}});
    auto page = showPage();
    // Qt sends the request once more on a new connection when the first is dropped before
    // any answer, and on a loaded machine both can arrive between two looks: wait for the
    // first, not for a count.
    ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo(languagesPath).empty(); }));
    settle();
    // With no stored and no fetched catalogue, the card shows the built-in default cycle.
    EXPECT_EQ(writingChoiceIds(page->cycleLanguages()), QStringList({"auto", "zh-Hans", "en", "yue-Hant"}));
    page->openLanguageManager();
    // The sheet's rows are exactly what an empty search gives over the built-in catalogue.
    EXPECT_EQ(writingIdsOf(filteredOutputLanguages(writingCatalogue(), "", writingEnglish)), writingChoiceIds(page->languageRows()));
}

TEST_F(WritingPageTest, SwitchingRireModeOnFetchesTheTemplateEachTimeWhateverItsAge)
{
    backend.script("GET", templatePath,
                   {HttpResponse::json(200, R"({"template":"New prompt.","etag":"t1","version":"2026-06-01-a"})")});
    // The stored template was fetched at the current time and has the same version as the
    // server's, so any age-based check would count it fresh; the fetches counted below come from
    // the mode switches alone.
    store.set(PromptTemplateCache::cacheKey, QStringLiteral("Fresh prompt."));
    store.set(PromptTemplateCache::versionKey, QStringLiteral("2026-06-01-a"));
    store.set(PromptTemplateCache::fetchedAtKey, double(clock.now().toSecsSinceEpoch()));
    auto page = showPage();

    // On, off, on: two switches to on, and the test expects one fetch for each of them and none
    // for the switch off.
    for (bool on : {true, false, true}) {
        page->setDiraModeEnabled(on);
        settle();
    }
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(templatePath).size() == 2; }));
    settle();
    // Checked again after settling so that a third, late fetch would also fail the test.
    EXPECT_EQ(backend.requestsTo(templatePath).size(), 2u);
    EXPECT_TRUE(appState.diraModeEnabled());
}

TEST_F(WritingPageTest, VisitingThePageSavesNothingAndAPickSavesTheProfileRow)
{
    signInAlice("en");
    auto page = showPage();
    EXPECT_EQ(page->profileLanguage(), "en");
    EXPECT_EQ(page->nativeLanguageName(), "English");
    // Showing the page with the stored value leaves the profile row unwritten.
    EXPECT_TRUE(profileWrites().empty()) << "the unchanged value is not sent again";
    EXPECT_FALSE(page->saveStatusBanner().value("visible").toBool());

    page->openNativeLanguagePicker();
    // Picking the language already stored closes the picker and writes nothing.
    page->selectProfileLanguage("en");
    EXPECT_FALSE(page->showingProfileLanguagePicker());
    settle();
    EXPECT_TRUE(profileWrites().empty()) << "the language already set";

    page->openNativeLanguagePicker();
    page->selectProfileLanguage("ja");
    EXPECT_FALSE(page->showingProfileLanguagePicker());
    // The new name shows before the save completes, and the banner reports the save in flight.
    EXPECT_EQ(page->nativeLanguageName(), "Japanese") << "shown at once";
    EXPECT_EQ(bannerMessage(*page), "Saving…");
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*page) == "Saved"; }));
    ASSERT_EQ(profileWrites().size(), 1u);
    // The PATCH carries the whole row, not just the changed column.
    EXPECT_EQ(profileWrites()[0].body, profileBody("ja"));
    EXPECT_EQ(authService.profile(aliceId)->value("native_language"), "ja");
    // The signed-in user's other columns are refreshed after the save, so the country reads back
    // as "NZ".
    EXPECT_EQ(auth->country(), std::optional<QString>("NZ")) << "the other columns are written back";

    // The "Saved" banner lasts two seconds on the fake clock: still shown at 1.9, gone at 2.0.
    clock.advanceSeconds(1.9);
    settle();
    EXPECT_EQ(bannerMessage(*page), "Saved");
    clock.advanceSeconds(0.1);
    settle();
    EXPECT_FALSE(page->saveStatusBanner().value("visible").toBool());

    // Clearing sends native_language as JSON null, which profileBody("") expects.
    page->clearProfileLanguage();
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*page) == "Saved"; }));
    EXPECT_EQ(profileWrites().back().body, profileBody(""));
    EXPECT_EQ(page->nativeLanguageName(), "Not set");
    EXPECT_FALSE(page->nativeLanguageSet());
}

// An arrow's move among the native-language chips chooses and saves the language and keeps
// the sheet open for the next move; "Not set" clears it; an unknown language changes nothing.
TEST_F(WritingPageTest, AChoiceMovedByArrowSavesAndKeepsTheSheetOpen)
{
    signInAlice("en");
    auto page = showPage();
    page->openNativeLanguagePicker();
    // Unlike selectProfileLanguage, an arrow choice leaves the picker open and still saves at
    // once.
    page->chooseProfileLanguage("ja");
    EXPECT_TRUE(page->showingProfileLanguagePicker());
    EXPECT_EQ(page->nativeLanguageName(), "Japanese");
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*page) == "Saved"; }));
    EXPECT_EQ(profileWrites().back().body, profileBody("ja"));

    // An id not in the catalogue leaves the current choice unchanged.
    page->chooseProfileLanguage("xx-unknown");
    EXPECT_EQ(page->profileLanguage(), "ja");
    // An empty choice clears the language and is saved as null while the picker stays open.
    page->chooseProfileLanguage("");
    EXPECT_TRUE(page->showingProfileLanguagePicker());
    EXPECT_FALSE(page->nativeLanguageSet());
    ASSERT_TRUE(waitUntil([&] { return profileWrites().back().body == profileBody(""); }));
}

TEST_F(WritingPageTest, AnOlderStoredFormSelectsItsLanguageAndPickingItStoresTheCanonicalId)
{
    // The profile holds a language word rather than an id, yet it reads as English and selects the
    // "en" row.
    signInAlice("english");
    auto page = showPage();
    EXPECT_EQ(page->nativeLanguageName(), "English");
    page->openNativeLanguagePicker();
    EXPECT_TRUE(writingChoiceFor(page->nativeRows(), "en").value("selected").toBool());
    EXPECT_EQ(writingChoiceFor(page->nativeRows(), "en").value("icon"), "checkmark.circle.fill");

    // Picker search is trimmed and case-insensitive as well: "  JAP " leaves only Japanese.
    page->setProfileLanguageSearchText("  JAP ");
    EXPECT_EQ(writingChoiceIds(page->nativeRows()), QStringList({"ja"}));
    // Reopening the picker clears the earlier search text.
    page->openNativeLanguagePicker();
    EXPECT_TRUE(page->profileLanguageSearchText().isEmpty()) << "opening again starts a new search";

    // Because the stored text "english" differs from "en", this pick counts as a change and writes
    // the canonical id.
    page->selectProfileLanguage("en");
    ASSERT_TRUE(waitUntil([&] { return profileWrites().size() == 1; }));
    EXPECT_EQ(profileWrites()[0].body, profileBody("en"));
}

// An arrow onto the chip that already reads as chosen (the stored form is an older one)
// saves nothing and says nothing.
TEST_F(WritingPageTest, AnArrowOntoTheLanguageAlreadyChosenSavesNothing)
{
    signInAlice("english");
    auto page = showPage();
    page->openNativeLanguagePicker();
    ASSERT_TRUE(writingChoiceFor(page->nativeChips(), "en").value("selected").toBool());
    // The arrow path compares against the chosen chip, which "english" already selects, so no save
    // and no banner follow.
    page->chooseProfileLanguage("en");
    settle();
    EXPECT_TRUE(profileWrites().empty());
    EXPECT_FALSE(page->saveStatusBanner().value("visible").toBool());
    EXPECT_TRUE(writingChoiceFor(page->nativeChips(), "en").value("selected").toBool());
}

TEST_F(WritingPageTest, AFailedSaveOffersRetryAndStaysUntilTheNextSave)
{
    signInAlice();
    auto page = showPage();
    // With the sign-in service offline the write fails and the banner offers Retry.
    authService.setOffline(true);
    page->selectProfileLanguage("ko");
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*page) == "Couldn’t save profile"; }));
    EXPECT_EQ(page->saveStatusBanner().value("actionTitle"), "Retry");
    // Ten seconds on, well past the two-second lifetime of "Saved", the failure is still shown.
    clock.advanceSeconds(10);
    settle();
    EXPECT_EQ(bannerMessage(*page), "Couldn’t save profile") << "a failure does not clear itself";
    EXPECT_EQ(page->nativeLanguageName(), "Korean") << "the choice stays shown";

    authService.setOffline(false);
    // Retry resends the last choice and shows "Saving…" before any answer.
    page->retryProfileLanguageSave();
    EXPECT_EQ(bannerMessage(*page), "Saving…");
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*page) == "Saved"; }));
    EXPECT_EQ(authService.profile(aliceId)->value("native_language"), "ko");
}

TEST_F(WritingPageTest, WithoutASignedInUserAPickFailsInsteadOfClaimingSaved)
{
    // No one is signed in here, so the pick ends with a sign-in message and Retry, and no PATCH is
    // sent.
    auto page = showPage();
    page->selectProfileLanguage("ja");
    ASSERT_TRUE(waitUntil([&] { return page->saveStatusBanner().value("actionTitle") == "Retry"; }));
    EXPECT_EQ(bannerMessage(*page), "Sign in to save your native language.");
    EXPECT_TRUE(profileWrites().empty());
}

TEST_F(WritingPageTest, APageShownAgainWhileAPickIsOnItsWayShowsWhatTheProfileKeeps)
{
    signInAlice("en");
    auto page = showPage();
    // Counting reads before the pick lets the test later wait for the read-back that follows its
    // write.
    const std::size_t readsBefore = profileReads();
    page->selectProfileLanguage("ja");
    // Another tab and back: a new page, made before the pick's answer came.
    page.reset();
    auto again = std::make_unique<WritingPageModel>();
    again->setMainWindow(&mainWindow);
    again->appear();
    // The new page reads the profile as it is now, and the save has not finished yet.
    EXPECT_EQ(again->nativeLanguageName(), "English") << "the profile has not changed yet";

    ASSERT_TRUE(waitUntil([&] { return auth->nativeLanguage() == std::optional<QString>("ja"); }));
    // The save ends by reading the profile back: wait for that read too.
    ASSERT_TRUE(waitUntil([&] { return profileReads() > readsBefore; }));
    settle();
    // Once the save and its read-back finish, the new page shows the updated language without
    // being shown again.
    EXPECT_EQ(again->profileLanguage(), "ja");
    EXPECT_EQ(again->nativeLanguageName(), "Japanese");

    // Picking the language shown before is a change again, and is sent.
    again->selectProfileLanguage("en");
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*again) == "Saved"; }));
    EXPECT_EQ(profileWrites().back().body, profileBody("en"));
    EXPECT_EQ(authService.profile(aliceId)->value("native_language"), "en");
}

TEST_F(WritingPageTest, QuickPicksAreSentInOrderAndTheLastOneIsKept)
{
    signInAlice();
    auto page = showPage();
    page->selectProfileLanguage("ja");
    // The first pick's PATCH is in flight before the next two picks are made.
    ASSERT_TRUE(waitUntil([&] { return profileWrites().size() == 1; }));
    // Asked for while "ja" is on its way: only the newest of them follows it.
    page->selectProfileLanguage("ko");
    page->selectProfileLanguage("fr");
    ASSERT_TRUE(waitUntil([&] { return bannerMessage(*page) == "Saved" && profileWrites().size() == 2; }));
    settle();

    const auto writes = profileWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes.front().body, profileBody("ja"));
    EXPECT_EQ(writes.back().body, profileBody("fr"));
    EXPECT_EQ(authService.profile(aliceId)->value("native_language"), "fr");
    EXPECT_EQ(auth->nativeLanguage(), std::optional<QString>("fr"));

    // Waiting for the read-back keeps its answer from landing in the next test.
    waitForTheReadAfterTheLastWrite();

    // The saved banner belongs to the last save: it clears two seconds after it.
    clock.advanceSeconds(2);
    settle();
    EXPECT_FALSE(page->saveStatusBanner().value("visible").toBool());
}

TEST_F(WritingPageTest, PicksMadeJustBeforeThePageGoesAwayAreStillSaved)
{
    signInAlice();
    auto page = showPage();
    page->selectProfileLanguage("ja");
    page->selectProfileLanguage("de");
    // The page is destroyed right after the picks, and the later pick still reaches the profile
    // row.
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return authService.profile(aliceId)->value("native_language") == "de"; }));
    waitForTheReadAfterTheLastWrite();
}

} // namespace
