// The main window as a screen reader meets it, over the real accessibility bus: every
// control of every page, of the account popover and of the language manager has a name,
// and a user who only has the accessible actions switches pages, opens and closes the
// account popover and saves five output languages with the full list open.
#include "main/MainWindowViewRig.h"
#include "main/WritingFixture.h"
#include "support/AccessibilityProbe.h"
#include "support/RequiredService.h"

#include <QJsonArray>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Velmo_MainPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)

using namespace Velmo;
using namespace Velmo::Testing;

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

    void press(const QString &name)
    {
        const AccessibilityProbe::Result result = probe.act(name, QStringLiteral("Press"));
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
        settle();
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

} // namespace
