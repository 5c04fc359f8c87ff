// The onboarding's language step: the spoken language offered and assumed for a locale,
// the rules that keep the output cycle in shape, and the save of both (one at a time,
// failures shown and retried, the seeded flag only after a saved cycle).
#include "onboarding/OnboardingLanguageSetup.h"
#include "onboarding/OutputLanguageSelection.h"
#include "onboarding/SpokenLanguageRules.h"

#include "onboarding/OnboardingStepsFixture.h"

#include <QJsonArray>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Takes each item's "id" field as a string, in order; an item that is not a map, or has no "id",
// gives an empty string, so the positions still match the list.
QStringList idsOf(const QVariantList &items)
{
    QStringList ids;
    for (const QVariant &item : items)
        ids.append(item.toMap().value("id").toString());
    return ids;
}

// The same for the spoken picker's choices, so that expectations compare plain id lists, order
// included.
QStringList idsOf(const QList<SpokenLanguageChoice> &choices)
{
    QStringList ids;
    for (const SpokenLanguageChoice &choice : choices)
        ids.append(choice.id);
    return ids;
}

// The same for catalogue options, which the output chip and picker functions return.
QStringList idsOf(const OutputLanguageList &options)
{
    QStringList ids;
    for (const OutputLanguageOption &option : options)
        ids.append(option.id);
    return ids;
}

// The catalogue built into OutputLanguageConfiguration. The free rule functions are checked
// against it directly, without going through the cache or the backend.
const OutputLanguageList &builtIn()
{
    return OutputLanguageConfiguration::builtInLanguages();
}

// Builds each setup over the shared fixture services, so profile rows, posted cycles and the store
// are the same ones the assertions read back.
class OnboardingLanguageSetupTest : public OnboardingStepsFixture {
public:
    // Calls stepAppeared as the view would and settles before returning, so tests start from the
    // state the step's appearance leads to. The locale is passed as an identifier, and the empty
    // one is allowed.
    std::unique_ptr<OnboardingLanguageSetup> makeSetup(const QString &locale = "en_US")
    {
        auto setup = std::make_unique<OnboardingLanguageSetup>(*auth, languages, store, LocaleInfo::fromIdentifier(locale));
        setup->stepAppeared();
        settle();
        return setup;
    }

    // Runs save() as a task the test can finish or race against a second save. The token is
    // ignored, and the setup is captured by reference, so it must outlive the handle.
    TaskHandle<bool> startSave(OnboardingLanguageSetup &setup)
    {
        return start([&setup](CancellationToken) { return setup.save(); });
    }

    // Reads the seeded flag from the in-memory store, that is, what was persisted rather than what
    // the cache holds.
    bool seeded() const { return store.boolValue(LanguageConfigurationCache::onboardingSeededKey); }
};

} // namespace

// Spoken language ----------------------------------------------------------------------------

TEST_F(OnboardingLanguageSetupTest, TheSpokenLanguageAssumedForALocaleIsItsOwnWhenTheCatalogueHasIt)
{
    // Each case gives a locale identifier, the spoken id expected to be selected, and the chips
    // expected in order, as listed before catalogue filtering.
    struct Case {
        QString locale;
        QString assumed;
        QStringList chips;
    };
    const Case cases[] = {
        {"en_US", "english", {"english"}},
        // Not Mandarin: French is offered and assumed.
        {"fr_FR", "fr", {"fr", "english"}},
        {"zh_CN", "mandarin", {"mandarin", "english", "zh-Hant"}},
        {"zh_Hant_TW", "mandarin", {"zh-Hant", "english", "mandarin"}},
        {"ja_JP", "japanese", {"japanese", "english"}},
        {"pt_BR", "pt-BR", {"pt-BR", "english"}},
        // A language the catalogue does not have, and no language at all.
        {"sw_KE", "english", {"sw", "english"}},
        {"", "english", {"english"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.toStdString());
        // A fresh setup per locale, so no case sees an earlier case's pick.
        const auto setup = makeSetup(c.locale);
        EXPECT_EQ(setup->selectedSpokenLanguageID(), c.assumed);
        // "sw" has no catalogue entry, so it gets no chip.
        QStringList expected = c.chips;
        // For sw_KE this leaves only english, which is also the assumed language.
        expected.removeAll("sw");
        EXPECT_EQ(idsOf(setup->spokenChips()), expected);
    }
}

TEST_F(OnboardingLanguageSetupTest, TheProfilesNativeLanguageWinsOnceAndIsNeverReplacedLater)
{
    // The profile is set before the session is restored, so the setup reads zh-Hans on its first
    // appearance; the locale's chips come first and the chosen identifier is appended as a fourth
    // chip.
    authService.setProfile({{"id", aliceId}, {"native_language", "zh-Hans"}});
    restoreAlicesSession();
    const auto setup = makeSetup("zh_CN");
    // A catalogue identifier is a choice of its own, shown beside the "mandarin" chip.
    EXPECT_EQ(setup->selectedSpokenLanguageID(), "zh-Hans");
    EXPECT_EQ(idsOf(setup->spokenChips()), (QStringList{"mandarin", "english", "zh-Hant", "zh-Hans"}));

    // The user's choice comes before the profile changes. The later profile language and the
    // second stepAppeared must leave it in place.
    setup->chooseSpokenLanguage("english");
    authService.setProfile({{"id", aliceId}, {"native_language", "korean"}});
    restoreAlicesSession();
    setup->stepAppeared();
    EXPECT_EQ(setup->selectedSpokenLanguageID(), "english");
}

TEST_F(OnboardingLanguageSetupTest, AnEmptyStoredNativeLanguageSelectsNothingAndSavesNone)
{
    // The stored native language is the empty string, and country is a field the save must not
    // touch.
    authService.setProfile({{"id", aliceId}, {"native_language", ""}, {"country", "FR"}});
    restoreAlicesSession();
    const auto setup = makeSetup("en_US");
    EXPECT_EQ(setup->selectedSpokenLanguageID(), "");
    EXPECT_EQ(idsOf(setup->spokenChips()), QStringList{"english"});

    EXPECT_TRUE(finish(startSave(*setup)).take());
    // The row is read back from the fake sign-in service: the empty choice is stored as JSON null,
    // not as an empty string, and country is still FR.
    const std::optional<QJsonObject> row = authService.profile(aliceId);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->value("native_language").isNull());
    EXPECT_EQ(row->value("country").toString(), "FR");
}

TEST_F(OnboardingLanguageSetupTest, SpokenSuggestionsKeepEnglishAndTheCurrentChoice)
{
    // The arguments are the preferred language codes in order, the current choice, the catalogue
    // and the display locale; codes map to catalogue ids, for example ja to japanese and ko to
    // korean.
    const LocaleInfo english = LocaleInfo::fromIdentifier("en_US");
    // Three suggestions without English: the third makes way for it.
    EXPECT_EQ(idsOf(spokenLanguageSuggestions({"ja", "ko", "fr", "de"}, "japanese", builtIn(), english)),
              (QStringList{"japanese", "korean", "english"}));
    // The current choice is the only possible fourth chip.
    EXPECT_EQ(idsOf(spokenLanguageSuggestions({"ja", "ko", "fr"}, "de", builtIn(), english)),
              (QStringList{"japanese", "korean", "english", "de"}));
    // A stored language the catalogue lacks gets no chip.
    EXPECT_EQ(idsOf(spokenLanguageSuggestions({"en"}, "klingon", builtIn(), english)), QStringList{"english"});
}

TEST_F(OnboardingLanguageSetupTest, TheSpokenPickerSearchesTrimmedAndCaseInsensitivelyWithoutFoldingAccents)
{
    // A copy of the catalogue in which Spanish gets an accented English name, so that the search
    // for "espanol" below shows that accents are not folded.
    OutputLanguageList languages = builtIn();
    for (OutputLanguageOption &option : languages)
        if (option.id == "es")
            option.displayName["en"] = QStringLiteral("Español");
    const LocaleInfo english = LocaleInfo::fromIdentifier("en_US");

    // An empty query lists the whole catalogue except auto, beginning with mandarin, whose two
    // names match.
    const QList<SpokenLanguageChoice> all = spokenPickerChoices("", languages, english);
    EXPECT_FALSE(idsOf(all).contains("auto"));
    EXPECT_EQ(all.first(), (SpokenLanguageChoice{"mandarin", "Mandarin Chinese", "Mandarin Chinese"}));
    // Leading and trailing whitespace is trimmed and case is ignored, so "  KOR \n" matches korean
    // alone.
    EXPECT_EQ(idsOf(spokenPickerChoices("  KOR \n", languages, english)), QStringList{"korean"});
    EXPECT_EQ(idsOf(spokenPickerChoices("espanol", languages, english)), QStringList{});
    // Only the first row is checked, since the query may match more than one language; the exact
    // id comes first.
    EXPECT_EQ(idsOf(spokenPickerChoices("mandarin", languages, english)).first(), "mandarin");
    // The chip label is searched too ("繁中" is Traditional Chinese's).
    EXPECT_EQ(idsOf(spokenPickerChoices("繁中", languages, english)), QStringList{"zh-Hant"});
}

TEST_F(OnboardingLanguageSetupTest, PickingARowChoosesItClosesThePickerAndAddsItsChip)
{
    const auto setup = makeSetup("en_US");
    // The search text is set, then the picker is closed and reopened: reopening must clear the
    // text.
    setup->setSpokenSearchText("jap");
    setup->closeSpokenPicker();
    setup->openSpokenPicker();
    EXPECT_TRUE(setup->spokenPickerOpen());
    EXPECT_EQ(setup->spokenSearchText(), "");

    setup->pickSpokenLanguage("japanese");
    EXPECT_FALSE(setup->spokenPickerOpen());
    EXPECT_EQ(setup->selectedSpokenLanguageID(), "japanese");
    const QVariantList chips = setup->spokenChips();
    ASSERT_EQ(idsOf(chips), (QStringList{"english", "japanese"}));
    // The chip's title comes from the catalogue's own name for the language, not from the English
    // display name.
    EXPECT_EQ(chips.last().toMap().value("title").toString(), QStringLiteral("日本語"));
    EXPECT_TRUE(chips.last().toMap().value("selected").toBool());
}

// The arrows move the choice among the chips: a language picked from the picker keeps its
// chip when the choice moves off it, so that it can move back.
TEST_F(OnboardingLanguageSetupTest, APickedLanguageKeepsItsChipWhenTheChoiceMovesAway)
{
    const auto setup = makeSetup("en_US");
    setup->pickSpokenLanguage("japanese");
    setup->chooseSpokenLanguage("english");
    QVariantList chips = setup->spokenChips();
    // Choosing english moves only the selected flag: the picked chip stays second.
    ASSERT_EQ(idsOf(chips), (QStringList{"english", "japanese"}));
    EXPECT_TRUE(chips.first().toMap().value("selected").toBool());
    EXPECT_FALSE(chips.last().toMap().value("selected").toBool());

    setup->chooseSpokenLanguage("japanese");
    chips = setup->spokenChips();
    EXPECT_EQ(idsOf(chips), (QStringList{"english", "japanese"}));
    EXPECT_TRUE(chips.last().toMap().value("selected").toBool());

    // Another pick takes the kept chip's place.
    setup->pickSpokenLanguage("korean");
    EXPECT_EQ(idsOf(setup->spokenChips()), (QStringList{"english", "korean"}));
}

// Output languages ---------------------------------------------------------------------------

TEST_F(OnboardingLanguageSetupTest, TogglingKeepsAutoFirstAndAtMostFourLanguages)
{
    struct Case {
        QStringList before;
        QString toggled;
        bool locked;
        QStringList after;
    };
    // Each case gives the cycle before, the toggled id, whether that option is locked, and the
    // cycle expected after. Worked cases: toggling ja out of auto,en,ja,ko,fr gives auto,en,ko,fr.
    // Adding de to that full cycle changes nothing. mandarin toggles the catalogue id zh-Hans in
    // and out. A seven-entry list with en toggled drops en and then "it", keeping auto plus four.
    const Case cases[] = {
        {{"auto", "en", "ja", "ko", "fr"}, "ja", false, {"auto", "en", "ko", "fr"}},
        {{"auto", "en", "ja", "ko", "fr"}, "de", false, {"auto", "en", "ja", "ko", "fr"}},
        {{"auto", "ja"}, "fr", false, {"auto", "ja", "fr"}},
        {{"auto", "ja"}, "mandarin", false, {"auto", "ja", "zh-Hans"}},
        {{"auto", "ja", "zh-Hans"}, "mandarin", false, {"auto", "ja"}},
        // Auto out of place, twice, or as the empty text: one Auto at the front.
        {{"en", "auto", "ja"}, "ko", false, {"auto", "en", "ja", "ko"}},
        {{"auto", "", "auto", "ja"}, "fr", false, {"auto", "ja", "fr"}},
        {{"auto", "en", "ja", "ko", "fr", "de", "it"}, "en", false, {"auto", "ja", "ko", "fr", "de"}},
        // A locked option is never touched.
        {{"auto", "en"}, "auto", true, {"auto", "en"}},
        {{"en", "ja"}, "ja", true, {"en", "ja"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.before.join(',') + " toggle " + c.toggled).toStdString());
        // The trace names the cycle and the toggle, since all cases share one test.
        EXPECT_EQ(toggledOutputSelection(c.before, c.toggled, c.locked), c.after);
    }
}

TEST_F(OnboardingLanguageSetupTest, OutputChipsShowTheChoiceFilledUpFromTheSuggestions)
{
    // The chosen languages come first, then the suggestions fill the row up to four chips, and
    // auto is never a chip. So auto,ja with suggestions auto,fr,en gives ja,fr,en, and a full
    // cycle leaves no room for de.
    EXPECT_EQ(idsOf(outputChipOptions({"auto", "ja"}, {"auto", "fr", "en"}, builtIn())), (QStringList{"ja", "fr", "en"}));
    EXPECT_EQ(idsOf(outputChipOptions({"auto", "en", "ja", "ko", "fr"}, {"auto", "de"}, builtIn())),
              (QStringList{"en", "ja", "ko", "fr"}));
    // An identifier without an enabled option is no chip, but stays chosen.
    EXPECT_EQ(idsOf(outputChipOptions({"auto", "tlh"}, {"auto", "en"}, builtIn())), QStringList{"en"});
}

TEST_F(OnboardingLanguageSetupTest, AFullCycleLocksTheUnchosenRowsUntilOneIsRemoved)
{
    const auto setup = makeSetup("en_US");
    // The en_US default cycle is auto plus english; the three toggles below bring it to four
    // languages.
    EXPECT_EQ(setup->selectedOutputLanguageIDs(), (QStringList{"auto", "en"}));
    for (const QString id : {"ja", "ko", "fr"})
        setup->toggleOutputLanguage(id);
    // The counter counts languages without auto, so auto plus four reads 4/4.
    EXPECT_EQ(setup->outputCounterText(), "4/4");
    EXPECT_TRUE(setup->outputAtLimit());
    EXPECT_EQ(idsOf(setup->outputChips()), (QStringList{"en", "ja", "ko", "fr"}));
    // At the limit every row is enabled exactly when it is selected, so the only possible move is
    // a removal.
    for (const QVariant &row : setup->outputPickerRows()) {
        const QVariantMap fields = row.toMap();
        EXPECT_EQ(fields.value("enabled").toBool(), fields.value("selected").toBool()) << fields.value("id").toString().toStdString();
    }

    // Removing one language unlocks the rows again and brings the counter down to 3/4.
    setup->toggleOutputLanguage("ja");
    EXPECT_EQ(setup->selectedOutputLanguageIDs(), (QStringList{"auto", "en", "ko", "fr"}));
    EXPECT_EQ(setup->outputCounterText(), "3/4");
    EXPECT_FALSE(setup->outputAtLimit());
}

TEST_F(OnboardingLanguageSetupTest, TheOutputPickerSearchesIdsNamesAndModelNamesButNotChipLabels)
{
    const LocaleInfo english = LocaleInfo::fromIdentifier("en_US");
    // As in the spoken picker, an empty query lists everything except auto.
    EXPECT_FALSE(idsOf(outputPickerOptions("", builtIn(), english)).contains("auto"));
    // " GERM " is trimmed and matched without regard to case against German's name, giving de
    // alone.
    EXPECT_EQ(idsOf(outputPickerOptions(" GERM ", builtIn(), english)), QStringList{"de"});
    // Ids match without regard to case; brazilian reaches the same option through another of its
    // names.
    EXPECT_EQ(idsOf(outputPickerOptions("pt-br", builtIn(), english)), QStringList{"pt-BR"});
    EXPECT_EQ(idsOf(outputPickerOptions("brazilian", builtIn(), english)), QStringList{"pt-BR"});
    // Unlike the spoken picker, a chip label finds nothing here.
    EXPECT_EQ(idsOf(outputPickerOptions("繁中", builtIn(), english)), QStringList{});
}

// Saving -------------------------------------------------------------------------------------

TEST_F(OnboardingLanguageSetupTest, SavingWritesTheNativeLanguageAndTheCycleThenMarksTheCycleSeeded)
{
    restoreAlicesSession();
    // fr_FR starts the cycle as auto,fr,en, so toggling ja makes it auto,fr,en,ja.
    const auto setup = makeSetup("fr_FR");
    setup->toggleOutputLanguage("ja");
    QList<bool> savingStates;
    // Records saving() at each signal, to check that it rises once and falls once.
    QObject::connect(setup.get(), &OnboardingLanguageSetup::savingChanged, [&] { savingStates.append(setup->saving()); });

    EXPECT_TRUE(finish(startSave(*setup)).take());
    EXPECT_EQ(savingStates, (QList<bool>{true, false}));
    // The native language reaches both the profile row and the AuthManager's own copy.
    EXPECT_EQ(authService.profile(aliceId)->value("native_language").toString(), "fr");
    EXPECT_EQ(auth->nativeLanguage(), "fr");
    // Exactly one cycle POST: the save does not retry or repeat.
    ASSERT_EQ(savesSent().size(), 1u);
    const QJsonObject body = bodyOf(savesSent().front());
    EXPECT_EQ(body.value("preferredOutputLanguages").toArray(), QJsonArray({"auto", "fr", "en", "ja"}));
    EXPECT_EQ(body.value("configuredDefaultOutputLanguage").toString(), "auto");
    // The cache adopts the posted cycle from the backend's answer.
    EXPECT_EQ(languages.configuration().userPreferences.preferredOutputLanguages, (QStringList{"auto", "fr", "en", "ja"}));
    EXPECT_TRUE(seeded());
    EXPECT_EQ(setup->saveError(), "");
}

TEST_F(OnboardingLanguageSetupTest, ASecondSaveWhileOneRunsStartsNothing)
{
    restoreAlicesSession();
    const auto setup = makeSetup();
    // The backend holds its answer, so the first save stays in flight until releaseHeld.
    answerSaves(SaveAnswer::held);
    const TaskHandle<bool> first = startSave(*setup);
    ASSERT_TRUE(waitUntil([&] { return savesSent().size() == 1; }));
    EXPECT_TRUE(setup->saving());

    // A second save while the first is running returns false at once, leaves saving set and sends
    // nothing.
    const TaskHandle<bool> second = startSave(*setup);
    EXPECT_FALSE(finish(second).take());
    EXPECT_TRUE(setup->saving());

    backend.releaseHeld();
    // Releasing the held answer completes the first save; the count of POSTs stays one.
    EXPECT_TRUE(finish(first).take());
    EXPECT_EQ(savesSent().size(), 1u);
    EXPECT_FALSE(setup->saving());
}

TEST_F(OnboardingLanguageSetupTest, AFailedSaveIsShownAndNextTriesAgain)
{
    struct Case {
        const char *name;
        bool profileOffline;
        bool backendOffline;
    };
    const Case cases[] = {
        {"both offline", true, true},
        {"profile fails", true, false},
        {"cycle fails", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The seeded flag is cleared and the session restored for each case, so no case inherits
        // the previous one's outcome.
        store.remove(LanguageConfigurationCache::onboardingSeededKey);
        restoreAlicesSession();
        const auto setup = makeSetup();
        authService.setOffline(c.profileOffline);
        answerSaves(c.backendOffline ? SaveAnswer::dropped : SaveAnswer::saved);

        // A failure of either half fails the save and sets an error message.
        EXPECT_FALSE(finish(startSave(*setup)).take());
        EXPECT_FALSE(setup->saving());
        EXPECT_NE(setup->saveError(), "");
        // The cycle counts as seeded only once it was saved.
        EXPECT_EQ(seeded(), !c.backendOffline);

        // With both services answering again, the same setup saves successfully, clears the error
        // and sets the seeded flag.
        authService.setOffline(false);
        answerSaves(SaveAnswer::saved);
        EXPECT_TRUE(finish(startSave(*setup)).take());
        EXPECT_EQ(setup->saveError(), "");
        EXPECT_TRUE(seeded());
    }
}

// The backend fails the cycle with an error code: the banner says so in words, the user's
// cycle is kept and used, the seeding at the end of the onboarding never sends the
// suggested cycle over it, and once the backend answers again the user's cycle is saved.
TEST_F(OnboardingLanguageSetupTest, ACycleTheBackendRefusedIsKeptAndSavedOnceItAnswersAgain)
{
    restoreAlicesSession();
    const auto setup = makeSetup();
    for (const char *id : {"ja", "ko", "fr"})
        setup->toggleOutputLanguage(id);
    const QStringList chosen = setup->selectedOutputLanguageIDs();
    // Five entries: auto plus the four languages.
    ASSERT_EQ(chosen.size(), 5);
    // A 500 answer with an error code replaces the saving route for the rest of the test.
    backend.route("POST", outputLanguagesPath,
                  [](const HttpRequest &) { return HttpResponse::json(500, R"({"error":"internal_error"})"); });

    EXPECT_FALSE(finish(startSave(*setup)).take());
    // The error message uses words and leaves out the raw code.
    EXPECT_FALSE(setup->saveError().contains("internal_error")) << setup->saveError().toStdString();
    EXPECT_TRUE(setup->saveError().contains("the service ran into a problem")) << setup->saveError().toStdString();
    EXPECT_FALSE(seeded());
    EXPECT_EQ(languages.configuration().userPreferences.preferredOutputLanguages, chosen) << "kept on this computer";

    // The onboarding ends while the backend still fails: the suggestion is never sent.
    const LocaleInfo locale = LocaleInfo::fromIdentifier("en_US");
    finish(start([&](CancellationToken token) { return languages.seedOnboardingDefaultsIfNeeded(locale, token); }));
    // Each POST sent so far carries the user's cycle; none carries a suggested one.
    for (const HttpRequest &save : savesSent())
        EXPECT_EQ(bodyOf(save).value("preferredOutputLanguages").toArray(), QJsonArray::fromStringList(chosen));
    EXPECT_FALSE(seeded());
    EXPECT_EQ(languages.configuration().userPreferences.preferredOutputLanguages, chosen);

    // It answers again: the next seeding (the next launch) saves the user's cycle.
    answerSaves(SaveAnswer::saved);
    // Counted first, so that the next seeding can be shown to send exactly one more POST.
    const size_t sentBefore = savesSent().size();
    finish(start([&](CancellationToken token) { return languages.seedOnboardingDefaultsIfNeeded(locale, token); }));
    ASSERT_EQ(savesSent().size(), sentBefore + 1);
    EXPECT_EQ(bodyOf(savesSent().back()).value("preferredOutputLanguages").toArray(), QJsonArray::fromStringList(chosen));
    EXPECT_TRUE(seeded());
    EXPECT_FALSE(languages.unsavedOnboardingChoice());
    EXPECT_EQ(languages.configuration().userPreferences.preferredOutputLanguages, chosen);
}

// A refresh the backend answers sends the kept cycle too; a later cycle the user saves on
// the Writing page ends the keeping, and signing out forgets it.
TEST_F(OnboardingLanguageSetupTest, AKeptCycleGoesWithTheNextAnsweredRefreshAndEndsWithAnySave)
{
    restoreAlicesSession();
    // The kept cycle differs from the auto,en cycle the GET route answers with.
    const QStringList chosen{"auto", "ja", "ko"};
    languages.keepUnsavedOnboardingChoice(chosen);
    backend.route("GET", outputLanguagesPath, [](const HttpRequest &) {
        const OutputLanguageConfiguration stored{"2026-06-01-a", OutputLanguageConfiguration::builtInLanguages(),
                                                 {{"auto", "en"}, QStringLiteral("auto")}};
        return HttpResponse::json(200, stored.toJsonData());
    });
    // The answered refresh posts the kept cycle once, sets the seeded flag and stops keeping the
    // cycle.
    finish(start([&](CancellationToken token) { return languages.refresh(true, token); }));
    ASSERT_EQ(savesSent().size(), 1u);
    EXPECT_EQ(bodyOf(savesSent().front()).value("preferredOutputLanguages").toArray(), QJsonArray::fromStringList(chosen));
    EXPECT_TRUE(seeded());
    EXPECT_FALSE(languages.unsavedOnboardingChoice());

    languages.keepUnsavedOnboardingChoice(chosen);
    // A save of a different cycle also ends the keeping.
    finish(start([&](CancellationToken token) { return languages.savePreferences({"auto", "de"}, "auto", token); })).take();
    EXPECT_FALSE(languages.unsavedOnboardingChoice()) << "the user's later cycle wins";

    languages.keepUnsavedOnboardingChoice(chosen);
    // Clearing the user preferences, as happens on sign-out, forgets a kept cycle as well.
    languages.clearUserPreferences();
    EXPECT_FALSE(languages.unsavedOnboardingChoice());
}
