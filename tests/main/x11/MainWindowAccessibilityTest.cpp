// The main window as a screen reader meets it, over the real accessibility bus: every
// control of every page, of the account popover and of the language manager has a name,
// and a user who only has the accessible actions switches pages, opens and closes the
// account popover and saves five output languages with the full list open.
#include "fakes/LongLanguageCatalogue.h"
#include "main/MainWindowViewRig.h"
#include "main/WritingFixture.h"
#include "support/AccessibilityProbe.h"
#include "support/AlertsHeard.h"
#include "support/BusyButtonHeard.h"
#include "support/ListWalkHeard.h"
#include "support/OrcaSpeech.h"
#include "support/RequiredService.h"
#include "support/ScreenSizes.h"

#include <QJsonArray>
#include <gmock/gmock.h>
#include <QQmlExtensionPlugin>
#include <QTest>

#include <functional>

Q_IMPORT_QML_PLUGIN(Velmo_MainPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)

using namespace Velmo;
using namespace Velmo::Testing;
using ::testing::HasSubstr;

namespace {

class MainWindowAccessibilityTest : public WritingFixture, public MainWindowViewRig {
public:
    MainWindowAccessibilityTest()
        : MainWindowViewRig(mainWindow)
    {
    }

    void SetUp() override
    {
        if (!probe.waitUntilOnBus())
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    }

    // The unnamed controls of what the window shows now, each line led by `where`.
    QStringList unnamedIn(const QString &where)
    {
        settle();
        QStringList lines = probe.unnamedObjects();
        for (QString &line : lines)
            line.prepend(where + ": ");
        return lines;
    }

    bool sheetOpen(const char *name) const
    {
        auto *sheet = view.rootObject()->findChild<QObject *>(name);
        return sheet && sheet->property("opened").toBool();
    }

    // Asked until the probe finds the object: a control the view has just made reaches the
    // bus a moment later, and later still on a loaded machine.
    AccessibilityProbe::Result untilFound(const std::function<AccessibilityProbe::Result()> &ask)
    {
        constexpr int notFound = 2;
        AccessibilityProbe::Result result;
        waitUntil([&] {
            result = ask();
            return result.status != notFound;
        });
        return result;
    }

    void press(const QString &name)
    {
        const AccessibilityProbe::Result result =
            untilFound([&] { return probe.act(name, QStringLiteral("Press")); });
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
        settle();
    }

    // The role and states the probe reads for each object named `name`, one line each.
    std::string statesOf(const QString &name)
    {
        const AccessibilityProbe::Result result = untilFound([&] { return probe.states(name); });
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
        return result.output.toStdString();
    }

    AccessibilityProbe probe;
};

TEST_F(MainWindowAccessibilityTest, EveryControlOfEveryPagePopoverAndSheetHasAName)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    QStringList unnamed;
    const std::pair<SidebarTab, const char *> pages[] = {
        {SidebarTab::dashboard, "Home"},
        {SidebarTab::writing, "Writing"},
        {SidebarTab::settings, "Settings"},
        {SidebarTab::help, "Help"},
    };
    for (const auto &[tab, name] : pages) {
        mainWindow.select(int(tab));
        unnamed += unnamedIn(QString::fromUtf8(name));
    }

    click("accountButton");
    ASSERT_TRUE(waitUntil([&] { return view.rootObject()->findChild<QObject *>("accountPopover")->property("opened").toBool(); }));
    unnamed += unnamedIn("account popover");
    click("accountButton");

    mainWindow.select(int(SidebarTab::writing));
    settle();
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    unnamed += unnamedIn("language manager");

    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
}

// Signed out, the account popover offers the sign-in view in a sheet: both are named, and
// the sheet opens with the keyboard on the first sign-in method.
TEST_F(MainWindowAccessibilityTest, TheSignedOutPopoverAndItsSignInSheetByAccessibleActions)
{
    auto *sheet = view.rootObject()->findChild<QObject *>("signInSheet");
    ASSERT_TRUE(sheet);
    press("Account");
    QStringList unnamed = unnamedIn("signed-out popover");
    press("Sign In");
    ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    unnamed += unnamedIn("sign-in sheet");
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return probe.states("Continue with Google").output.contains("focused"); }, 5000));
}

// A screen reader follows the keyboard down the Settings page: the control Tab reaches
// last is focused and on screen, not left below the window's edge.
TEST_F(MainWindowAccessibilityTest, TheLastSettingTabReachesIsFocusedAndShowing)
{
    updatesAvailable = true;
    mainWindow.select(int(SidebarTab::settings));
    settle();
    for (int presses = 0; presses < 40; ++presses) {
        QTest::keyClick(&view, Qt::Key_Tab);
        settle();
        if (view.activeFocusItem() && view.activeFocusItem()->objectName() == "checkForUpdates")
            break;
    }
    ASSERT_TRUE(view.activeFocusItem());
    ASSERT_EQ(view.activeFocusItem()->objectName(), "checkForUpdates");
    const AccessibilityProbe::Result states = probe.states("Check for Updates");
    EXPECT_TRUE(states.output.contains("focused")) << states.output.toStdString() << states.errors.toStdString();
    EXPECT_TRUE(states.output.contains("showing")) << states.output.toStdString() << states.errors.toStdString();
}

// On a fresh start the choices already made read as chosen, as they are drawn, before the
// user changes anything; a control drawn greyed out reads as disabled.
TEST_F(MainWindowAccessibilityTest, ChoicesReadAsCheckedAndGreyedControlsAsDisabledFromTheFirstShow)
{
    mainWindow.select(int(SidebarTab::settings));
    ASSERT_TRUE(waitUntil([&] { return find("changeShortcut"); }));
    press("Change…");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("hotkeyEditor"); }));
    // The keys drawn on the rows and behind the editor bear the same names.
    EXPECT_THAT(statesOf("Right Ctrl"), HasSubstr("radio button checked,focused,focusable,sensitive,showing\n"));
    EXPECT_THAT(statesOf("Alt + Space"), HasSubstr("radio button focusable,sensitive,showing\n"));
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheetOpen("hotkeyEditor"); }));

    // The system card at the foot of the page, scrolled into view: a screen reader reads
    // what is on the screen.
    auto *flickable = qvariant_cast<QQuickItem *>(page()->property("contentItem"));
    ASSERT_TRUE(flickable);
    flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - flickable->height());
    settleLayout();
    EXPECT_THAT(statesOf("Bottom"), HasSubstr("radio button checked,focusable,sensitive,showing\n"));
    EXPECT_THAT(statesOf("Pointer"), HasSubstr("radio button focusable,sensitive,showing\n"));
    EXPECT_THAT(statesOf("Check for Updates"), HasSubstr("push button showing\n")) << "no update source: the button is greyed out";
}

// In the hotkey editor's list of keys a reader's Down moves the choice with the keyboard, as
// in any group of radio buttons: the next key reads checked and focused, the last one not.
TEST_F(MainWindowAccessibilityTest, DownInTheHotkeyEditorMovesTheChoiceAReaderHears)
{
    mainWindow.select(int(SidebarTab::settings));
    ASSERT_TRUE(waitUntil([&] { return find("changeShortcut"); }));
    press("Change…");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("hotkeyEditor"); }));
    ASSERT_THAT(statesOf("Right Ctrl"), HasSubstr("radio button checked,focused,"));
    QTest::keyClick(&view, Qt::Key_Down);
    settle();
    EXPECT_TRUE(waitUntil([&] { return statesOf("Right Super").find("radio button checked,focused,") != std::string::npos; }, 5000))
        << statesOf("Right Super");
    EXPECT_THAT(statesOf("Right Ctrl"), HasSubstr("radio button focusable,"));
    EXPECT_EQ(appState.hotkeyMode(), HotkeyMode::rightCommand);
}

// What the pages say, not only their controls, reaches a screen reader as text.
TEST_F(MainWindowAccessibilityTest, StatusAndContentOfThePagesReadAsText)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    const auto expectReadAsText = [&](SidebarTab tab, const QString &text) {
        SCOPED_TRACE(text.toStdString());
        mainWindow.select(int(tab));
        settle();
        EXPECT_THAT(statesOf(text), HasSubstr("label "));
    };
    expectReadAsText(SidebarTab::dashboard, "Finish permissions to start using Velmo Rire.");
    expectReadAsText(SidebarTab::help, "Click anywhere you want to type, hold your hotkey, and speak naturally. Velmo "
                                       "Rire transcribes and polishes your speech into clean text, then types it "
                                       "where your cursor is.");
    mainWindow.select(int(SidebarTab::writing));
    ASSERT_TRUE(waitUntil([&] { return find("nativeLanguageName"); }));
    const QString nativeLanguage = find("nativeLanguageName")->property("text").toString();
    ASSERT_FALSE(nativeLanguage.isEmpty());
    expectReadAsText(SidebarTab::writing, nativeLanguage);
}

// The key's status reads as text on the page and in its editor as it opens; a key that
// another program holds is announced the moment it is refused, as a registered one is.
TEST_F(MainWindowAccessibilityTest, TheHotkeyStatusIsReadAndARefusedKeyIsAnnounced)
{
    const QString taken = QStringLiteral("Another application already uses this key as its shortcut.");
    appState.setHotkeyMode(HotkeyMode::optionSpace);
    appState.recordHotkeyRegistration(HotkeyMode::optionSpace, false, taken);
    mainWindow.select(int(SidebarTab::settings));
    ASSERT_TRUE(waitUntil([&] { return find("changeShortcut"); }));
    EXPECT_THAT(statesOf(taken), HasSubstr("label "));

    press("Change…");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("hotkeyEditor"); }));
    // Nothing happened as it opens: its banner reads as text, as the page's does.
    EXPECT_THAT(statesOf(taken), ::testing::Not(HasSubstr("notification "))) << "the editor's banner tells no alert at its opening";
    EXPECT_THAT(statesOf(taken), HasSubstr("label "));

    // Registered a moment, then refused again: each answer is announced, the refusal too.
    const auto answer = [&](bool registered) {
        return alertsHeardDuring(probe, view, [&] {
            appState.recordHotkeyRegistration(HotkeyMode::optionSpace, registered,
                                              registered ? std::nullopt : std::optional(taken));
        });
    };
    EXPECT_EQ(answer(true), QStringList{"Alt + Space is registered. Hold it now to try Velmo Rire."});
    EXPECT_EQ(answer(false), QStringList{taken});
}

// Closed by Esc or by its own button, a popover or sheet gives the keyboard back to the
// control that opened it, so the next Tab goes on from there.
TEST_F(MainWindowAccessibilityTest, AClosedSheetGivesTheKeyboardBackToItsOpener)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    const auto closeAndExpectKeyboardOn = [&](const char *sheet, const char *opener, const QString &openerName,
                                              const std::function<void()> &close) {
        SCOPED_TRACE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(sheet); }));
        close();
        ASSERT_TRUE(waitUntil([&] { return find(opener)->hasActiveFocus(); }));
        EXPECT_THAT(statesOf(openerName), HasSubstr("focused"));
    };
    const auto escape = [&] { QTest::keyClick(&view, Qt::Key_Escape); };

    click("accountButton");
    closeAndExpectKeyboardOn("accountPopover", "accountButton", "Account", escape);

    mainWindow.select(int(SidebarTab::settings));
    ASSERT_TRUE(waitUntil([&] { return find("changeShortcut"); }));
    click("changeShortcut");
    closeAndExpectKeyboardOn("hotkeyEditor", "changeShortcut", "Change…", escape);

    mainWindow.select(int(SidebarTab::writing));
    ASSERT_TRUE(waitUntil([&] { return find("manageLanguages"); }));
    click("manageLanguages");
    closeAndExpectKeyboardOn("languageManagerSheet", "manageLanguages", "Manage…", [&] {
        backend.script("POST", languagesPath, {HttpResponse::json(200, configurationAnswer({"auto", "en", "ja"}))});
        click("saveLanguages");
    });
}

TEST_F(MainWindowAccessibilityTest, PagesPopoverAndLanguageManagerByAccessibleActionsAlone)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    ASSERT_TRUE(popover);

    press("Help");
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::help);
    press("Settings");
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::settings);

    press("Account");
    ASSERT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); }));
    press("Account");
    EXPECT_TRUE(waitUntil([&] { return !popover->property("visible").toBool(); })) << "the button closes it again";

    press("Writing");
    ASSERT_EQ(appState.selectedSidebarTab(), SidebarTab::writing);
    press("Manage…");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    press("More languages");
    press("Korean");
    press("French");
    // Five languages with the full list open: Save is still there to press.
    backend.script("POST", languagesPath,
                   {HttpResponse::json(200, configurationAnswer({"auto", "en", "ja", "ko", "fr"}))});
    press("Save");
    ASSERT_TRUE(waitUntil([&] { return !sheetOpen("languageManagerSheet"); }));
    ASSERT_EQ(backend.requests().size(), 1u);
    const QByteArray body = backend.requests().front().body;
    const QJsonArray saved = QJsonDocument::fromJson(body)["preferredOutputLanguages"].toArray();
    EXPECT_TRUE(saved.contains("ko") && saved.contains("fr")) << body.toStdString();
}

// With a catalogue as long as the real one, the language manager's full list is walked in
// its order both ways, by Tab and by the arrows, as a reader hears it.
TEST_F(MainWindowAccessibilityTest, TheLanguageManagersListIsWalkedInItsOrderBothWays)
{
    expectedLog << lateKeyNotice;
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"}, longLanguageCatalogue());
    mainWindow.select(int(SidebarTab::writing));
    ASSERT_TRUE(waitUntil([&] { return find("manageLanguages"); }));
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    auto *sheet = view.rootObject()->findChild<QObject *>("languageManagerSheet");
    const auto inSheet = [&](const char *name) {
        return findIn(qvariant_cast<QQuickItem *>(sheet->property("contentItem")), QString::fromUtf8(name));
    };
    clickItem(inSheet("moreLess"));
    QQuickItem *list = inSheet("allLanguages");
    ASSERT_TRUE(list && waitUntil([&] { return list->isVisible(); }));
    settle();
    QStringList rows;
    for (const QVariant &row : list->property("rows").toList()) {
        if (row.toMap().value("enabled").toBool())
            rows << row.toMap().value("name").toString();
    }
    ASSERT_GE(rows.size(), 40);
    const QStringList faults = listWalkFaults(probe, view, {"the full list", inSheet("searchField"), rows, "Cancel"});
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The language manager's Save keeps the keyboard while it saves, tells the save as it goes,
// and Return after a failure tries again with the draft kept; opened again, the sheet
// takes the keyboard straight to its first control.
TEST_F(MainWindowAccessibilityTest, TheLanguageManagersSaveKeepsTheKeyboardWhileBusy)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    mainWindow.select(int(SidebarTab::writing));
    ASSERT_TRUE(waitUntil([&] { return find("manageLanguages"); }));
    QQuickItem *opener = find("manageLanguages");
    const auto open = [&] {
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&view, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
        settle();
    };
    open();
    QQuickItem *japanese = find("cycle-ja");
    ASSERT_TRUE(japanese);
    japanese->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Space);
    settle();
    const BusySave save{
        "the language manager's Save",
        find("saveLanguages"),
        [&](bool saves) {
            HttpResponse answer = saves ? HttpResponse::json(200, configurationAnswer({"auto", "en"}))
                                        : HttpResponse::json(500, R"({"error":"internal_error"})");
            answer.hold = true;
            backend.script("POST", languagesPath, {answer});
        },
        [&] { backend.releaseHeld(); },
        [&] { return int(languageSaves().size()); },
        [&] {
            const QQuickItem *banner = find("languageSaveFailure");
            return banner && banner->isVisible() ? banner->property("message").toString() : QString();
        },
        [&] { return !sheetOpen("languageManagerSheet"); },
    };
    QStringList faults = busyDefaultButtonFaults(probe, view, save);
    const std::vector<HttpRequest> saves = languageSaves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].body, saves[1].body) << "the retry sends the draft the failure kept";
    EXPECT_FALSE(QJsonDocument::fromJson(saves[1].body)["preferredOutputLanguages"].toArray().contains("ja"));

    opener->forceActiveFocus(Qt::TabFocusReason);
    settle();
    QStringList stops;
    const QMetaObject::Connection watch = QObject::connect(&view, &QQuickWindow::activeFocusItemChanged, [&] {
        if (view.activeFocusItem())
            stops << view.activeFocusItem()->objectName();
    });
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    settle();
    QObject::disconnect(watch);
    EXPECT_EQ(stops.size(), 1) << "opened again, the keyboard stops on " << stops.join(", ").toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// What the in-process rules check of Qt's accessibility interfaces is what a reader hears
// over the bus: the shown page as the selected tab, a sheet by its title and a
// confirmation by its question, chosen languages as checked check boxes, and after a
// chip is removed by keyboard, the keyboard on its neighbour.
TEST_F(MainWindowAccessibilityTest, AReaderHearsWhatTheViewRulesCheck)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    const std::string home = statesOf("Home");
    EXPECT_THAT(home, ::testing::ContainsRegex("page tab [a-z,]*selected"));
    EXPECT_THAT(home, ::testing::Not(HasSubstr("label "))) << "the tab is read by its name, not again by its label";

    click("accountButton");
    click("signOutButton");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("signOutConfirmation"); }));
    const AccessibilityProbe::Result confirmation = untilFound([&] { return probe.describe("Sign Out"); });
    EXPECT_THAT(confirmation.output.toStdString(),
                HasSubstr("dialog 'Sign Out' 'Velmo will stop working until you sign in again.'\n"));
    click("cancelSignOut");
    QTest::keyClick(&view, Qt::Key_Escape);

    mainWindow.select(int(SidebarTab::writing));
    settle();
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    const AccessibilityProbe::Result manager = untilFound([&] { return probe.describe("Manage output languages"); });
    EXPECT_THAT(manager.output.toStdString(), HasSubstr("dialog 'Manage output languages' '"));
    EXPECT_THAT(manager.output.toStdString(), ::testing::Not(HasSubstr("dialog 'Manage output languages' ''")));
    EXPECT_THAT(statesOf("English"), HasSubstr("check box checked,")) << "the suggestion in the cycle";

    find("cycle-en")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Space);
    settle();
    EXPECT_TRUE(waitUntil([&] { return probe.states("Japanese").output.contains("push button focused,"); }, 5000))
        << probe.states("Japanese").output.toStdString();
}

// Across what a user does in the window a reader hears exactly the alerts of what just
// happened: the answer to the key chosen, registered or refused; the native language's save
// as it runs and ends; the full list of languages shown; nothing from a sheet that closes,
// nor from a page that goes with a warning it kept hidden (all permissions granted).
TEST_F(MainWindowAccessibilityTest, EachTransitionTellsAReaderOnlyWhatJustHappened)
{
    signInAlice();
    storeCycle({"auto", "en", "ja"});
    permissions.microphone = permissions.accessibility = true;
    appState.recordHotkeyRegistration(HotkeyMode::fn, true, std::nullopt);
    mainWindow.select(int(SidebarTab::settings));
    ASSERT_TRUE(waitUntil([&] { return find("changeShortcut"); }));

    const QString taken = QStringLiteral("Another application already uses this key as its shortcut.");
    const auto choose = [&](HotkeyMode mode, bool registers) {
        click(QByteArray("preset-" + QByteArray::number(int(mode))).constData());
        appState.recordHotkeyRegistration(mode, registers, registers ? std::nullopt : std::optional(taken));
    };
    const auto banner = [&] { return find("saveStatusBanner")->property("message").toString(); };
    expectToldExactly(probe, view, {
        // Nothing happened to the key: its standing answer shows, untold.
        {"the hotkey editor opens",
         [&] {
             click("changeShortcut");
             EXPECT_TRUE(waitUntil([&] { return sheetOpen("hotkeyEditor"); }));
         },
         {}},
        {"a key another program holds is chosen", [&] { choose(HotkeyMode::optionSpace, false); }, {taken}},
        {"a free key is chosen", [&] { choose(HotkeyMode::commandSpace, true); },
         {"Super + Space is registered. Hold it now to try Velmo Rire."}},
        {"the hotkey editor closes",
         [&] {
             QTest::keyClick(&view, Qt::Key_Escape);
             EXPECT_TRUE(waitUntil([&] { return !sheetOpen("hotkeyEditor"); }));
         },
         {}},
        {"the hotkey editor opens again on the answer it showed",
         [&] {
             click("changeShortcut");
             EXPECT_TRUE(waitUntil([&] { return sheetOpen("hotkeyEditor"); }));
             QTest::keyClick(&view, Qt::Key_Escape);
             EXPECT_TRUE(waitUntil([&] { return !sheetOpen("hotkeyEditor"); }));
         },
         {}},
        {"Writing replaces Settings",
         [&] {
             mainWindow.select(int(SidebarTab::writing));
             EXPECT_TRUE(waitUntil([&] { return find("changeNativeLanguage"); }));
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         {}},
        {"a native language is picked and its save starts",
         [&] {
             HttpResponse held{204, {}};
             held.hold = true;
             authService.http().script("PATCH", "/rest/v1/profiles", {held});
             click("changeNativeLanguage");
             EXPECT_TRUE(waitUntil([&] { return sheetOpen("nativeLanguageSheet"); }));
             click("native-en");
             EXPECT_TRUE(waitUntil([&] { return !sheetOpen("nativeLanguageSheet") && banner() == "Saving…"; }));
         },
         {"Saving…"}},
        {"the save is answered",
         [&] {
             authService.http().releaseHeld();
             EXPECT_TRUE(waitUntil([&] { return banner() == "Saved"; }));
         },
         {"Saved"}},
        {"Saved goes after two seconds",
         [&] {
             clock.advanceSeconds(2);
             EXPECT_TRUE(waitUntil([&] { return !find("saveStatusBanner")->isVisible(); }));
         },
         {}},
        {"the language manager opens",
         [&] {
             click("manageLanguages");
             EXPECT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
         },
         {}},
        {"More languages shows the full list", [&] { click("moreLess"); }, {"Less"}},
        {"the language manager's save starts",
         [&] {
             HttpResponse held = HttpResponse::json(200, configurationAnswer({"auto", "en", "ja"}));
             held.hold = true;
             backend.script("POST", languagesPath, {held});
             click("saveLanguages");
             EXPECT_TRUE(waitUntil([&] { return languageSaves().size() == 1; }));
         },
         {"Saving…"}},
        {"the save is answered: the language manager closes",
         [&] {
             backend.releaseHeld();
             EXPECT_TRUE(waitUntil([&] { return !sheetOpen("languageManagerSheet"); }));
         },
         {"Saved"}},
        // The chip's words went back as it closed: no news.
        {"the language manager opens again, its full list hidden",
         [&] {
             click("manageLanguages");
             EXPECT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
         },
         {}},
    });
}

// Each screen its own test, with its own Orca: all three in one took too much of a test's
// time on a busy machine.
class MainWindowOrcaTest : public MainWindowAccessibilityTest, public ::testing::WithParamInterface<Screen> {};

// What the language manager and the hotkey editor tell, Orca says, once: the limit as it is
// reached, the full list shown and hidden, how a save goes, failing and then going through,
// and the key's answers.
TEST_P(MainWindowOrcaTest, OrcaSaysWhatTheLanguageManagerAndTheHotkeyEditorTell)
{
    view.resize(GetParam().size);
    OrcaSpeech orca;
    VELMO_REQUIRE_NONE_MISSING(orca.missing());
    // Orca follows the active window only, as the user's window is.
    view.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &view; }));
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    mainWindow.select(int(SidebarTab::writing));
    ASSERT_TRUE(waitUntil([&] { return find("manageLanguages"); }));
    // Pressed by the reader's actions: the bridge hands each key to the reader first, which,
    // busy with its debug output, answers keys at a test's pace too late for Qt.
    const auto saveWith = [&](int status) {
        HttpResponse answer = status == 200 ? HttpResponse::json(200, configurationAnswer({"auto", "en", "ja", "ko", "fr"}))
                                            : HttpResponse::json(status, R"({"error":"internal_error"})");
        answer.hold = status == 200;
        backend.script("POST", languagesPath, {answer});
        press("Save");
    };
    expectSpokenOnce(orca, {
        // Read as it opens, below the limit: what is said of the limit is said as it comes.
        {"Manage… opens the sheet",
         [&] {
             press("Manage…");
             EXPECT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
         },
         {"Manage output languages dialog"}},
        {"two more languages reach the limit",
         [&] {
             // What a press on each language's row does.
             auto *writing = qvariant_cast<WritingPageModel *>(page()->property("model"));
             for (const char *id : {"ko", "fr"})
                 writing->toggleOutputLanguage(id);
         },
         {"Limit reached. Remove a language to add another."}},
        // The chip's expansion is told as its new words, with no stale state of it.
        {"the keyboard comes to More languages", [&] { find("moreLess")->forceActiveFocus(Qt::TabFocusReason); },
         {"More languages collapsed push button"}},
        {"More languages shows the full list", [&] { press("More languages"); }, {"Less"}, {"collapsed"}},
        {"Less hides it", [&] { press("Less"); }, {"More languages"}, {"expanded"}},
        {"Save fails", [&] { saveWith(500); }, {"Saving…", "Couldn’t save your output languages."}},
        {"Save again", [&] { saveWith(200); }, {"Saving…"}},
        // Met while it saves, Save says that a press does nothing now.
        {"the keyboard goes to Cancel", [&] { find("cancelLanguages")->forceActiveFocus(Qt::BacktabFocusReason); },
         {"Cancel push button"}},
        {"and back to the saving Save", [&] { find("saveLanguages")->forceActiveFocus(Qt::TabFocusReason); },
         {"Save push button grayed"}},
        {"the save goes through", [&] { backend.releaseHeld(); }, {"Saved"}},
    });

    // The hotkey editor tells the key's answers as they come.
    const QString taken = QStringLiteral("Another application already uses this key as its shortcut.");
    appState.setHotkeyMode(HotkeyMode::optionSpace);
    mainWindow.select(int(SidebarTab::settings));
    ASSERT_TRUE(waitUntil([&] { return find("changeShortcut"); }));
    press("Change…");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("hotkeyEditor"); }));
    const auto answer = [&](bool registered) {
        return [&, registered] {
            appState.recordHotkeyRegistration(HotkeyMode::optionSpace, registered,
                                              registered ? std::nullopt : std::optional(taken));
        };
    };
    expectSpokenOnce(orca, {
        {"the key is registered", answer(true), {"Alt + Space is registered. Hold it now to try Velmo Rire."}},
        {"the key is refused", answer(false), {taken}},
    });
}

// 860 x 600, the window's least size; 1366 x 768, where it keeps its own size; a full-HD
// screen at 200 %.
const Screen screens[] = {
    {"At860x600", QSize(860, 600)},
    {"At1366x768", QSize(960, 680)},
    {"AtFullHdAt200Percent", QSize(960, 540)},
};
INSTANTIATE_TEST_SUITE_P(Screens, MainWindowOrcaTest, ::testing::ValuesIn(screens), screenTestName);

} // namespace
