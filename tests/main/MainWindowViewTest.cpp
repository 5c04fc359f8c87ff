// The main window's view: switching pages builds the new page, the same tab again keeps
// the page, the sidebar keeps its width at the smallest window; and pictures of every
// page and of the account popover into build/pictures/main-*.png. Fails on any QML warning.
#include "main/MainFixture.h"
#include "main/MainWindowViewRig.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Velmo_MainPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class MainWindowViewTest : public MainFixture, public MainWindowViewRig {
public:
    MainWindowViewTest()
        : MainWindowViewRig(mainWindow)
    {
    }
};

TEST_F(MainWindowViewTest, ATabSwitchBuildsTheNewPageAndTheSameTabKeepsIt)
{
    ASSERT_TRUE(view.rootObject());
    QPointer<QQuickItem> home = page();
    ASSERT_TRUE(home);

    click("tile-Home"); // the page already shown
    EXPECT_EQ(page(), home.data());
    EXPECT_EQ(store.string("selectedSidebarTab"), std::optional<QString>("dashboard")); // stored again

    click("tile-Help");
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::help);
    EXPECT_TRUE(home.isNull()) << "the old page is gone";
    QPointer<QQuickItem> help = page();
    EXPECT_TRUE(findIn(help, "troubleshootingCard"));

    // Home again is a fresh page; so is a tab written by someone else (the shell).
    click("tile-Home");
    EXPECT_NE(page(), home.data());
    EXPECT_TRUE(help.isNull());
    appState.setSelectedSidebarTab(SidebarTab::help);
    settle();
    EXPECT_TRUE(findIn(page(), "troubleshootingCard")) << "the shell's write shows Help";
}

TEST_F(MainWindowViewTest, TheSidebarKeepsItsWidthAtTheSmallestWindow)
{
    for (const QSize size : {QSize(860, 600), QSize(1400, 900)}) {
        view.resize(size);
        settle();
        EXPECT_EQ(find("sidebar")->width(), 80) << size.width();
        EXPECT_EQ(find("detail")->width(), size.width() - 80) << size.width();
    }
}

TEST_F(MainWindowViewTest, CancelInTheSignOutConfirmationKeepsThePopoverAndTheSession)
{
    restoreAlicesSession();
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    auto *confirmation = view.rootObject()->findChild<QObject *>("signOutConfirmation");
    ASSERT_TRUE(popover && confirmation);
    click("accountButton");
    ASSERT_TRUE(popover->property("visible").toBool());
    click("signOutButton");
    ASSERT_TRUE(waitUntil([&] { return confirmation->property("opened").toBool(); }));

    click("cancelSignOut");
    EXPECT_TRUE(waitUntil([&] { return !confirmation->property("visible").toBool(); }));
    EXPECT_TRUE(popover->property("visible").toBool());
    EXPECT_TRUE(auth->isAuthenticated());

    click("signOutButton");
    ASSERT_TRUE(waitUntil([&] { return confirmation->property("opened").toBool(); }));
    click("confirmSignOut");
    EXPECT_TRUE(waitUntil([&] { return !auth->isAuthenticated(); }));
    EXPECT_FALSE(popover->property("visible").toBool());
}

TEST_F(MainWindowViewTest, PicturesOfEveryPageAndTheAccountPopover)
{
    setLocalTime(9, 30);
    appState.updatePermissions(true, false);
    appState.setWeeklyWordCount(1234);
    mainWindow.select(int(SidebarTab::dashboard));
    view.resize(860, 600);
    settle();
    save("main-home-missing-permission");
    appState.updatePermissions(true, true);
    appState.setDiraModeEnabled(true);
    appState.setWeeklyWordCount(0);
    save("main-home-ready");

    mainWindow.select(int(SidebarTab::help));
    appState.updatePermissions(false, true);
    view.resize(960, 680);
    save("main-help");
    mainWindow.select(int(SidebarTab::writing));
    save("main-writing");

    click("accountButton");
    save("main-account-signed-out");
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    ASSERT_TRUE(popover);
    QMetaObject::invokeMethod(popover, "close");
    authService.setProfile({{"id", aliceId}, {"display_name", "élise"}});
    restoreAlicesSession();
    click("accountButton");
    save("main-account-signed-in");
}

} // namespace
