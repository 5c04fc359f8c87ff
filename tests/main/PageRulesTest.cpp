// The Home and Help pages' rules and the main window's model.
#include "main/HelpPageModel.h"
#include "main/HomePageModel.h"
#include "main/HomeRules.h"
#include "main/SidebarPages.h"

#include "main/MainFixture.h"

#include <QLocale>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// Each pair is an hour and the greeting key expected for it; the hours sit on both sides of every
// band edge, so the greeting turns at 5, 12, 17 and 22, and both 23 and 0 land in the night band
// that wraps past midnight.
TEST(HomeRules, GreetingByTheHourAtEveryBoundary)
{
    const std::pair<int, const char *> cases[] = {
        {4, "greeting.night"},      {5, "greeting.morning"},   {11, "greeting.morning"}, {12, "greeting.afternoon"},
        {16, "greeting.afternoon"}, {17, "greeting.evening"},  {21, "greeting.evening"}, {22, "greeting.night"},
        {23, "greeting.night"},     {0, "greeting.night"},
    };
    // The hour is streamed into any failure so the case that broke is named in the output.
    for (const auto &[hour, key] : cases)
        EXPECT_EQ(greetingKey(hour), key) << hour;
    // greetingText looks the key up in the catalogue, so these two checks cover the text and not
    // only the key.
    EXPECT_EQ(greetingText(5), "Good morning");
    EXPECT_EQ(greetingText(22), "Good night");
}

TEST(HomeRules, MinutesSavedFromTheWeeksWords)
{
    // Pairs of weekly words and minutes saved, which fit whole 40-word steps with at least 1 for
    // any positive count: 39 and 79 give 1, 80 gives 2, 1000 gives 25, while 0 and a negative
    // count give 0.
    const std::pair<qint64, qint64> cases[] = {{0, 0}, {1, 1}, {39, 1}, {40, 1}, {79, 1}, {80, 2}, {1000, 25}, {-5, 0}};
    for (const auto &[words, minutes] : cases)
        EXPECT_EQ(minutesSaved(words), minutes) << words;
}

TEST(HomeRules, TheWeeksWordsTakeTheCataloguesPluralForms)
{
    // Each case is a count with the label and sentence expected for it; 0 takes the plural form
    // like 2, and only 1 is singular.
    const struct {
        qint64 words;
        const char *label;
        const char *sentence;
    } cases[] = {
        {0, "words written", "0 words written this week"},
        {1, "word written", "1 word written this week"},
        {2, "words written", "2 words written this week"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wordsWrittenLabel(c.words), c.label) << c.words;
        EXPECT_EQ(wordsWrittenSentence(c.words), c.sentence) << c.words;
    }
    // Large counts go through the current locale's number format, so the expectation builds the
    // same digits with QLocale instead of fixing a separator.
    EXPECT_EQ(wordsWrittenSentence(12345), QLocale().toString(12345) + " words written this week");
}

TEST(HomeRules, SummaryAndChipsFollowReadinessWordsAndMode)
{
    // Not ready wins over any count.
    EXPECT_EQ(homeSummary(false, 120, HotkeyMode::fn), "Finish setup below to start writing with your voice.");
    // The minutes come from the same rule as minutesSaved: 120 words give 3, 12 words give the
    // floor of 1 with the singular noun, and 4000000 words give 100000 in the locale's digits.
    EXPECT_EQ(homeSummary(true, 120, HotkeyMode::fn), "3 minutes back for focused work.");
    EXPECT_EQ(homeSummary(true, 12, HotkeyMode::fn), "1 minute back for focused work.");
    EXPECT_EQ(homeSummary(true, 4000000, HotkeyMode::fn),
              QLocale().toString(100000) + " minutes back for focused work.") << "in the locale's digits";
    // With no words yet the summary becomes the hotkey hint, which names the keys of the given
    // mode.
    EXPECT_EQ(homeSummary(true, 0, HotkeyMode::optionSpace), "Hold Alt + Space in any app to start dictating or editing.");

    using Tone = DesignTokens::Tone;
    // The chips come in a fixed order of hotkey, permissions and mode; fn mode shows Right Ctrl,
    // and the two false flags give the warning permissions chip and the neutral mode chip.
    EXPECT_EQ(homeChips(HotkeyMode::fn, false, false),
              (QList<HomeChip>{{"keyboard", "Right Ctrl", Tone::Info},
                               {"exclamationmark.triangle.fill", "Permissions missing", Tone::Warning},
                               {"textformat", "Classic", Tone::Neutral}}));
    // With both flags true the permissions chip turns to the success variant, and so does the mode
    // chip on the next line.
    EXPECT_EQ(homeChips(HotkeyMode::fn, true, true)[1], (HomeChip{"checkmark.shield.fill", "Permissions ready", Tone::Success}));
    EXPECT_EQ(homeChips(HotkeyMode::fn, true, true)[2], (HomeChip{"sparkles", "Rire Mode", Tone::Success}));
}

class PageModelsTest : public MainFixture {};

TEST_F(PageModelsTest, HomeCountsAsReadyOnlyWithBothPermissions)
{
    HomePageModel home;
    home.setMainWindow(&mainWindow);
    // Each tuple is microphone, accessibility and the expected readiness; only both granted counts
    // as ready.
    const std::tuple<bool, bool, bool> cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto &[mic, accessibility, ready] : cases) {
        appState.updatePermissions(mic, accessibility);
        EXPECT_EQ(home.permissionsReady(), ready) << mic << accessibility;
        // chips() hands each chip to the page as a variant map; index 1 is the permissions chip,
        // whose title follows the same readiness.
        EXPECT_EQ(home.chips()[1].toMap()["title"], ready ? "Permissions ready" : "Permissions missing");
    }

    appState.setWeeklyWordCount(1234567);
    EXPECT_EQ(home.wordCount(), QLocale().toString(qint64(1234567)));
    // Noon falls in the afternoon band, and the model reads the fixture's clock rather than the
    // real time.
    setLocalTime(12, 0);
    EXPECT_EQ(home.greeting(), "Good afternoon");

    // openSettings works by changing the selected sidebar tab in AppState.
    home.openSettings();
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::settings);
}

TEST_F(PageModelsTest, HelpShowsTheKeysOfTheHotkeyAndTheWayToSettings)
{
    HelpPageModel help;
    help.setMainWindow(&mainWindow);
    appState.setHotkeyMode(HotkeyMode::optionSpace);
    // optionSpace splits into two keys for display, while fn shows as a single key.
    EXPECT_EQ(help.hotkeyKeys(), (QStringList{"Alt", "Space"}));
    appState.setHotkeyMode(HotkeyMode::fn);
    EXPECT_EQ(help.hotkeyKeys().size(), 1);

    // The way to Settings shows while any permission is missing and hides once both are granted.
    appState.updatePermissions(true, false);
    EXPECT_TRUE(help.showsOpenSettings());
    appState.updatePermissions(true, true);
    EXPECT_FALSE(help.showsOpenSettings());
    // contactSupport goes through the fixture's URL opener, which records the one mailto link with
    // an address and no query part.
    help.contactSupport();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].scheme(), "mailto");
    EXPECT_FALSE(opener.opened()[0].path().isEmpty());
    EXPECT_FALSE(opener.opened()[0].hasQuery()) << "no subject or body";
}

TEST_F(PageModelsTest, TheSidebarStoresTheTabAndNamesTheSignedInUser)
{
    // sidebarPages is the fixed list of four pages, with Home first and the help page last.
    const QList<SidebarPage> pages = sidebarPages();
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[0].label, "Home");
    EXPECT_EQ(pages[3].selectedIcon, "questionmark.circle.fill");

    // Selecting a tab persists its name under selectedSidebarTab in the store.
    mainWindow.select(int(SidebarTab::help));
    EXPECT_EQ(store.string("selectedSidebarTab"), std::optional<QString>("help"));
    // An index that matches no page is ignored and the selection stays on help.
    mainWindow.select(42); // not a page
    EXPECT_EQ(mainWindow.selectedTab(), int(SidebarTab::help));

    EXPECT_FALSE(mainWindow.isAuthenticated());
    // The profile is placed on the fake service before the session is restored, so the window
    // reads the name once signed in; accountInitial upper-cases the first letter, accented letters
    // included.
    authService.setProfile({{"id", aliceId}, {"display_name", "élise"}});
    restoreAlicesSession();
    EXPECT_TRUE(mainWindow.isAuthenticated());
    EXPECT_EQ(mainWindow.accountInitial(), "É");
}

} // namespace
