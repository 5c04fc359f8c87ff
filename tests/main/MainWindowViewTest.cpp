// The main window's view: switching pages builds the new page, the same tab again keeps
// the page, the sidebar keeps its width at the smallest window, the hotkey editor writes
// the chosen key; and pictures of every page and of the account popover into
// build/pictures/main-*.png, of the Settings page and its editor into settings-*.png.
// Fails on any QML warning.
#include "ui/TextContrast.h"
#include "ui/kit/Kit.h"

#include "main/MainFixture.h"
#include "main/MainWindowViewRig.h"

#include <QMouseEvent>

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

// In a wide window a page's header and cards stay in a centred column of a readable width,
// so a card's controls stay near their labels; up to that width they take the page's.
TEST_F(MainWindowViewTest, AtEveryWidthThePageColumnIsCentredAndNoWiderThanReads)
{
    for (const SidebarTab tab : {SidebarTab::dashboard, SidebarTab::writing, SidebarTab::settings, SidebarTab::help}) {
        mainWindow.select(int(tab));
        for (const QSize size : {QSize(960, 680), QSize(1920, 1080)}) {
            SCOPED_TRACE(size.width());
            view.resize(size);
            settleLayout();
            QQuickItem *column = findIn(page(), "pageColumn");
            ASSERT_TRUE(column) << int(tab);
            const QRectF shown = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
            const QQuickItem *detail = find("detail");
            EXPECT_EQ(shown.width(), std::min(detail->width(), Kit::pageColumnWidthLimit)) << int(tab);
            EXPECT_NEAR(shown.center().x(), detail->mapToScene(QPointF(detail->width() / 2, 0)).x(), 1.0) << int(tab);
        }
        if (tab == SidebarTab::settings)
            save("settings-wide-window");
    }
}

TEST_F(MainWindowViewTest, ATilesToolTipComesAfterADelayBesideTheTile)
{
    QQuickItem *tile = find("tile-Writing");
    QQuickItem *below = find("tile-Settings");
    ASSERT_TRUE(tile && below);
    auto *tip = tile->findChild<QObject *>("toolTip-Writing");
    ASSERT_TRUE(tip);
    const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
    const auto moveMouseTo = [&](QPointF position) {
        QMouseEvent move(QEvent::MouseMove, position, view.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        settle();
    };
    moveMouseTo(QPointF(400, 300));
    moveMouseTo(centre);
    EXPECT_TRUE(tile->property("hovered").toBool());
    EXPECT_FALSE(tip->property("opened").toBool()) << "not at once";
    ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));

    // Beside the tile, level with it, clear of the tile below.
    auto *tipItem = qvariant_cast<QQuickItem *>(tip->property("contentItem"))->parentItem();
    ASSERT_TRUE(tipItem);
    const QRectF tipRect = tipItem->mapRectToScene(QRectF(0, 0, tipItem->width(), tipItem->height()));
    const QRectF tileRect = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
    const QRectF belowRect = below->mapRectToScene(QRectF(0, 0, below->width(), below->height()));
    EXPECT_GE(tipRect.left(), tileRect.right());
    EXPECT_NEAR(tipRect.center().y(), tileRect.center().y(), 1.0);
    EXPECT_FALSE(tipRect.intersects(belowRect));

    // The kit's tooltip, not the toolkit's yellow one: its text reads on its plate in the
    // light and the dark appearance, and the plate stands apart from the window.
    const QPalette light = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        QGuiApplication::setPalette(dark ? darkDesktopPalette(light) : light);
        settle();
        QQuickItem *text = findIn(tipItem, "toolTipText");
        QQuickItem *plate = findIn(tipItem, "toolTipPlate");
        ASSERT_TRUE(text && plate);
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        const QColor plateColor = TextContrast::composite(plate->property("color").value<QColor>(), window);
        EXPECT_GE(TextContrast::ratio(text->property("color").value<QColor>(), plateColor), 4.5) << (dark ? "dark" : "light");
        EXPECT_GE(TextContrast::ratio(plateColor, window), 3.0) << (dark ? "dark" : "light");
    }
    QGuiApplication::setPalette(light);
    save("main-sidebar-tooltip");

    moveMouseTo(QPointF(400, 300));
    EXPECT_TRUE(waitUntil([&] { return !tip->property("visible").toBool(); }));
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
    EXPECT_FALSE(popover->property("visible").toBool()) << "the popover closes first: the question is not laid over it";
    save("account-signout-confirmation");

    click("cancelSignOut");
    EXPECT_TRUE(waitUntil([&] { return !confirmation->property("visible").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); })) << "Cancel brings the popover back";
    EXPECT_TRUE(auth->isAuthenticated());

    // Escape answers as Cancel does.
    click("signOutButton");
    ASSERT_TRUE(waitUntil([&] { return confirmation->property("opened").toBool(); }));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !confirmation->property("visible").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); }));
    EXPECT_TRUE(auth->isAuthenticated());

    click("signOutButton");
    ASSERT_TRUE(waitUntil([&] { return confirmation->property("opened").toBool(); }));
    click("confirmSignOut");
    EXPECT_TRUE(waitUntil([&] { return !auth->isAuthenticated(); }));
    EXPECT_FALSE(popover->property("visible").toBool());
}

// By keyboard around Sign Out each key stops only on the control it leads to (a reader
// hears no account button in between) and no single key signs the user out: Cancel,
// Return on it and Escape all bring back the popover; only Tab to Sign Out and Space do.
TEST_F(MainWindowViewTest, AroundSignOutEachKeyStopsOnlyWhereItLeadsAndNoneAloneSignsOut)
{
    restoreAlicesSession();
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    auto *confirmation = view.rootObject()->findChild<QObject *>("signOutConfirmation");
    ASSERT_TRUE(popover && confirmation);
    QStringList stops;
    const QMetaObject::Connection watch = QObject::connect(&view, &QQuickWindow::activeFocusItemChanged, [&] {
        // The window's and a popup's own items take the keyboard in passing: no control.
        if (view.activeFocusItem() && !view.activeFocusItem()->objectName().isEmpty())
            stops << view.activeFocusItem()->objectName();
    });
    find("accountButton")->forceActiveFocus(Qt::TabFocusReason);
    const struct {
        const char *what;
        Qt::Key key;
        QString stop;
        bool popoverOpen;
        bool asking;
        bool signedIn;
    } keys[] = {
        {"Space on the account button", Qt::Key_Space, "signOutButton", true, false, true},
        {"Space on Sign Out", Qt::Key_Space, "cancelSignOut", false, true, true},
        {"Space on Cancel", Qt::Key_Space, "signOutButton", true, false, true},
        {"Space on Sign Out again", Qt::Key_Space, "cancelSignOut", false, true, true},
        {"Return on Cancel", Qt::Key_Return, "signOutButton", true, false, true},
        {"Return on Sign Out", Qt::Key_Return, "cancelSignOut", false, true, true},
        {"Escape in the question", Qt::Key_Escape, "signOutButton", true, false, true},
        {"Escape in the popover", Qt::Key_Escape, "accountButton", false, false, true},
        {"Space on the account button once more", Qt::Key_Space, "signOutButton", true, false, true},
        {"Space on Sign Out once more", Qt::Key_Space, "cancelSignOut", false, true, true},
        {"Tab to the question's Sign Out", Qt::Key_Tab, "confirmSignOut", false, true, true},
        {"Space on the question's Sign Out", Qt::Key_Space, "accountButton", false, false, false},
    };
    for (const auto &step : keys) {
        SCOPED_TRACE(step.what);
        stops.clear();
        QTest::keyClick(&view, step.key);
        EXPECT_TRUE(waitUntil([&] {
            return popover->property("opened").toBool() == step.popoverOpen
                && confirmation->property("opened").toBool() == step.asking
                && auth->isAuthenticated() == step.signedIn && !stops.isEmpty() && stops.last() == step.stop;
        }));
        settle();
        EXPECT_EQ(stops.join(", ").toStdString(), step.stop.toStdString());
        EXPECT_EQ(popover->property("visible").toBool(), step.popoverOpen);
        EXPECT_EQ(auth->isAuthenticated(), step.signedIn);
    }
    QObject::disconnect(watch);
}

TEST_F(MainWindowViewTest, TheAccountButtonTogglesItsPopoverAndAPressElsewhereClosesIt)
{
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    ASSERT_TRUE(popover);
    click("accountButton");
    ASSERT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); }));
    // It opens towards the page, clear of the sidebar, its bottom level with the button's.
    auto *panel = qvariant_cast<QQuickItem *>(popover->property("background"));
    ASSERT_TRUE(panel);
    const QRectF panelRect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const QQuickItem *button = find("accountButton");
    EXPECT_GT(panelRect.left(), find("sidebar")->width());
    EXPECT_NEAR(panelRect.bottom(), button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).bottom(), 1.0);
    click("accountButton");
    EXPECT_TRUE(waitUntil([&] { return !popover->property("visible").toBool(); })) << "a second click closes it";
    settle();
    EXPECT_FALSE(popover->property("visible").toBool()) << "and it stays closed";

    click("accountButton");
    ASSERT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); }));
    click("tile-Help");
    EXPECT_TRUE(waitUntil([&] { return !popover->property("visible").toBool(); }));
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::help) << "the press outside still reaches the tile";
}

TEST_F(MainWindowViewTest, EscapeClosesThePopoverAndTheHotkeyEditor)
{
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    click("accountButton");
    ASSERT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); }));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !popover->property("visible").toBool(); }));

    mainWindow.select(int(SidebarTab::settings));
    settle();
    QObject *editor = page()->property("hotkeyEditor").value<QObject *>();
    click("changeShortcut");
    ASSERT_TRUE(waitUntil([&] { return editor->property("opened").toBool(); }));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !editor->property("visible").toBool(); }));
}

TEST_F(MainWindowViewTest, TheKeyboardAloneSwitchesPagesAndOpensTheAccountPopover)
{
    // The window opens with the keyboard on the shown page's tile, ringed.
    ASSERT_TRUE(view.activeFocusItem());
    EXPECT_EQ(view.activeFocusItem()->objectName(), "tile-Home");
    EXPECT_TRUE(findIn(view.activeFocusItem(), "focusRing")->isVisible());

    // Tab walks the sidebar in reading order; Space and Return act on the control it is on.
    QStringList reached;
    auto tabTo = [&](const QString &name) {
        for (int presses = 0; presses < 12; ++presses) {
            QTest::keyClick(&view, Qt::Key_Tab);
            settle();
            const QQuickItem *focused = view.activeFocusItem();
            reached.append(focused ? focused->objectName() : QString());
            if (focused && focused->objectName() == name)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(tabTo("tile-Writing")) << reached.join(", ").toStdString();
    EXPECT_EQ(reached, QStringList{"tile-Writing"}) << "Tab goes on from the page's tile";
    EXPECT_TRUE(findIn(view.activeFocusItem(), "focusRing")->isVisible());
    QTest::keyClick(&view, Qt::Key_Space);
    settle();
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::writing);
    save("main-keyboard-focus");

    QTest::keyClick(&view, Qt::Key_Backtab);
    QTest::keyClick(&view, Qt::Key_Return);
    settle();
    EXPECT_EQ(appState.selectedSidebarTab(), SidebarTab::dashboard) << "Shift+Tab went back to Home";
    QTest::keyClick(&view, Qt::Key_Backtab);
    ASSERT_TRUE(view.activeFocusItem());
    EXPECT_EQ(view.activeFocusItem()->objectName(), "logoButton") << "the logo comes before the tiles";

    reached.clear();
    ASSERT_TRUE(tabTo("accountButton")) << reached.join(", ").toStdString();
    auto *popover = view.rootObject()->findChild<QObject *>("accountPopover");
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return popover->property("opened").toBool(); }));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !popover->property("visible").toBool(); }));
}

// At 960 x 680 the Settings page is taller than the window: Tab walks it to its last
// control, and each control the keyboard reaches is scrolled into view with its ring;
// Shift+Tab brings the first card back.
TEST_F(MainWindowViewTest, TabScrollsTheSettingsPageToTheFocusedControl)
{
    updatesAvailable = true;
    permissions.microphone = permissions.accessibility = true;
    mainWindow.select(int(SidebarTab::settings));
    settleLayout();
    auto inView = [&](QQuickItem *item) {
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= view.height();
    };
    auto press = [&](Qt::Key key) {
        QTest::keyClick(&view, key);
        settleLayout();
        return view.activeFocusItem();
    };

    QStringList reached;
    QQuickItem *focused = nullptr;
    for (int presses = 0; presses < 40 && !(focused && focused->objectName() == "checkForUpdates"); ++presses) {
        focused = press(Qt::Key_Tab);
        ASSERT_TRUE(focused);
        reached << focused->objectName();
        if (page()->isAncestorOf(focused))
            EXPECT_TRUE(inView(focused)) << focused->objectName().toStdString() << " is out of view";
    }
    ASSERT_EQ(focused->objectName(), "checkForUpdates") << reached.join(", ").toStdString();
    EXPECT_TRUE(findIn(focused, "focusRing")->isVisible());
    save("settings-keyboard-last-control");

    for (int presses = 0; presses < 40 && focused->objectName() != "changeShortcut"; ++presses)
        focused = press(Qt::Key_Backtab);
    ASSERT_EQ(focused->objectName(), "changeShortcut");
    EXPECT_TRUE(inView(focused));
}

// With no updater the Settings page's last row (the version) holds no control the keyboard
// can reach: Tab to the page's last control shows it all the same, and Page Down, Page Up,
// Ctrl+End and Ctrl+Home scroll the page from the control that has the keyboard, which
// moves on with the page and never leaves view.
TEST_F(MainWindowViewTest, TheKeyboardBringsTheSettingsPagesLastRowIntoView)
{
    updatesAvailable = false;
    permissions.microphone = permissions.accessibility = true;
    mainWindow.select(int(SidebarTab::settings));
    settleLayout();
    QQuickItem *lastRow = findIn(page(), "updatesRow");
    ASSERT_TRUE(lastRow);
    auto inView = [&](QQuickItem *item) {
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= view.height();
    };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, key, modifiers);
        settleLayout();
        EXPECT_TRUE(view.activeFocusItem() && inView(view.activeFocusItem())) << "the keyboard stays in view";
        return view.activeFocusItem();
    };
    ASSERT_FALSE(inView(lastRow));

    // Tab past the page's last control, then back onto it.
    bool wasInPage = false;
    for (int presses = 0; presses < 40; ++presses) {
        QQuickItem *focused = press(Qt::Key_Tab);
        ASSERT_TRUE(focused);
        const bool inPage = page()->isAncestorOf(focused);
        if (wasInPage && !inPage)
            break;
        wasInPage = inPage;
    }
    QQuickItem *lastControl = press(Qt::Key_Backtab);
    ASSERT_TRUE(lastControl && page()->isAncestorOf(lastControl));
    EXPECT_TRUE(inView(lastControl));
    EXPECT_TRUE(inView(lastRow)) << "Tab onto " << lastControl->objectName().toStdString() << " leaves the last row hidden";

    auto *flickable = qvariant_cast<QQuickItem *>(page()->property("contentItem"));
    ASSERT_TRUE(flickable);
    const auto contentY = [&] { return flickable->property("contentY").toReal(); };
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(contentY(), 0.0);
    EXPECT_FALSE(inView(lastRow));
    for (int presses = 0; presses < 10 && !inView(lastRow); ++presses) {
        const qreal before = contentY();
        press(Qt::Key_PageDown);
        EXPECT_GT(contentY(), before) << "Page Down moves the page";
    }
    EXPECT_TRUE(inView(lastRow));
    const qreal atTheEnd = contentY();
    press(Qt::Key_PageUp);
    EXPECT_LT(contentY(), atTheEnd);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(contentY(), atTheEnd);
    EXPECT_TRUE(inView(lastRow));
    EXPECT_TRUE(page()->isAncestorOf(view.activeFocusItem())) << "the keyboard stays on the page";
    save("settings-keyboard-end");
}

// Tab to Help's last control scrolls the page to its end; back on the sidebar, each key that
// scrolls up brings the page back, as the wheel does.
TEST_F(MainWindowViewTest, FromTheSidebarTheKeysScrollThePageBack)
{
    view.resize(860, 600);
    mainWindow.select(int(SidebarTab::help));
    settleLayout();
    auto *flickable = qvariant_cast<QQuickItem *>(page()->property("contentItem"));
    ASSERT_TRUE(flickable);
    const auto contentY = [&] { return flickable->property("contentY").toReal(); };
    QQuickItem *title = findIn(page(), "pageColumn");
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, key, modifiers);
        settleLayout();
        return view.activeFocusItem();
    };
    // The keyboard walks the page to its last control, and on to the sidebar.
    QQuickItem *focused = view.activeFocusItem();
    for (int presses = 0; presses < 30 && !(focused && focused->objectName() == "contactSupport"); ++presses)
        focused = press(Qt::Key_Tab);
    ASSERT_TRUE(focused && focused->objectName() == "contactSupport");
    const qreal atTheEnd = contentY();
    ASSERT_GT(atTheEnd, 0.0) << "the page scrolled to show it";
    for (int presses = 0; presses < 10 && page()->isAncestorOf(focused); ++presses)
        focused = press(Qt::Key_Tab);
    ASSERT_TRUE(focused && find("sidebar")->isAncestorOf(focused));

    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool toTheTop;
    } keys[] = {
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, false},
        {"Up", Qt::Key_Up, Qt::NoModifier, false},
        {"Home", Qt::Key_Home, Qt::NoModifier, true},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, true},
    };
    for (const auto &k : keys) {
        flickable->setProperty("contentY", atTheEnd);
        settleLayout();
        EXPECT_EQ(press(k.key, k.modifiers), focused) << k.what << " leaves the keyboard where it was";
        EXPECT_LT(contentY(), atTheEnd) << k.what;
        if (k.toTheTop)
            EXPECT_EQ(title->mapToScene(QPointF()).y(), flickable->mapToScene(QPointF()).y()) << k.what;
    }
    press(Qt::Key_End);
    EXPECT_EQ(contentY(), atTheEnd) << "End goes back down";
}

// From three tiles of a full-HD screen (a tiled window manager ignores the least size) to
// the usual size, no text or control of a page lies on another: rows put their control
// under their label when both do not fit side by side.
TEST_F(MainWindowViewTest, AtNarrowWidthsNoTextOrControlOfAPageLiesOnAnother)
{
    updatesAvailable = true;
    for (const int width : {426, 640, 960}) {
        view.resize(width, 900);
        for (const SidebarTab tab : {SidebarTab::dashboard, SidebarTab::writing, SidebarTab::settings, SidebarTab::help}) {
            mainWindow.select(int(tab));
            settleLayout();
            const QStringList found = ViewStateRules::overlapFaults(page());
            EXPECT_TRUE(found.isEmpty()) << width << " wide, page " << int(tab) << ":\n" << found.join('\n').toStdString();
            if (width == 426 && tab == SidebarTab::settings)
                save("settings-narrow-window");
        }
    }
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
    click("accountButton");
    ASSERT_TRUE(waitUntil([&] { return !popover->property("visible").toBool(); }));
    authService.setProfile({{"id", aliceId}, {"display_name", "élise"}});
    restoreAlicesSession();
    click("accountButton");
    save("main-account-signed-in");
}

// On a desktop without any keyring the new session cannot be saved: the window says so,
// with what to install, until OK; a later save that fails the same way says nothing more.
TEST_F(MainWindowViewTest, ASignInThatCannotBeSavedIsSaidOnceUntilOK)
{
    QQuickItem *notice = find("sessionNotSaved");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    const SessionStoreUnavailable noKeyring(
        "Secret store: not provided by any .service files (no Secret Service on the session bus)");
    sessions.setChangeFailure(std::make_exception_ptr(noKeyring));
    expectedLog = {"\"session\" was not saved in the secret store: " + noKeyring.errorDescription()};
    restoreAlicesSession();
    ASSERT_TRUE(auth->isAuthenticated());
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->property("message").toString().contains("install gnome-keyring"));
    save("main-session-not-saved");

    clickItem(findIn(notice, "actionButton"));
    EXPECT_FALSE(notice->isVisible());
    ASSERT_TRUE(finish(start([this](CancellationToken token) { return auth->refreshSession(token); })).take());
    settle();
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(MainWindowViewTest, TheHotkeyEditorWritesTheChosenKeyAndDoneClosesIt)
{
    mainWindow.select(int(SidebarTab::settings));
    settle();
    QObject *editor = page()->property("hotkeyEditor").value<QObject *>();
    ASSERT_TRUE(editor);
    click("changeShortcut");
    ASSERT_TRUE(waitUntil([&] { return editor->property("opened").toBool(); }));
    EXPECT_TRUE(find("fnHint")->isVisible());

    click("preset-5");
    EXPECT_EQ(appState.hotkeyMode(), HotkeyMode::commandSpace);
    EXPECT_EQ(find("hotkeyStatus")->property("message"), "Registering Super + Space…");
    EXPECT_FALSE(find("fnHint")->isVisible()) << "the hint belongs to the Fn key only";
    EXPECT_TRUE(editor->property("visible").toBool()) << "a row does not close the editor";
    click("preset-0");
    EXPECT_EQ(find("preset-5")->property("isSelected"), false) << "one row is checked at a time";
    click("preset-5");
    click("hotkeyEditorDone");
    EXPECT_TRUE(waitUntil([&] { return !editor->property("visible").toBool(); }));
}

// The hotkey editor opens on the key in use, with its ring, not on the first of the list.
TEST_F(MainWindowViewTest, TheHotkeyEditorOpensOnTheKeyInUse)
{
    appState.setHotkeyMode(HotkeyMode::commandSpace);
    mainWindow.select(int(SidebarTab::settings));
    settle();
    QObject *editor = page()->property("hotkeyEditor").value<QObject *>();
    find("changeShortcut")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return editor->property("opened").toBool(); }));
    settle();
    ASSERT_TRUE(view.activeFocusItem());
    EXPECT_EQ(view.activeFocusItem()->objectName(), "preset-5");
    EXPECT_TRUE(ViewStateRules::keyboardItemShowsItsRing(view));
}

TEST_F(MainWindowViewTest, PicturesOfTheSettingsPage)
{
    // Tall enough to show all three cards.
    view.resize(960, 1240);
    appState.recordHotkeyRegistration(HotkeyMode::fn, true, std::nullopt);
    microphones->setDevices({{"usb-1", "USB Microphone", {}, {}, false}});
    microphones->setDefaultInput(AudioInputDescription{"usb-1", "USB Microphone", {}, {}, false});
    mainWindow.select(int(SidebarTab::settings));
    settle();
    // Signed out, nothing granted, a permission action taken and a name that could not be saved.
    profileSaver.saveNow("Élise");
    ASSERT_TRUE(waitUntil([&] { return profileSaver.status() == ProfileNameSaver::Status::failed; }));
    accessibilityPane.exists = false;
    clickItem(findIn(findIn(page(), "permission-1"), "actionButton"));
    save("settings-permissions-missing");

    authService.setProfile({{"id", aliceId}, {"display_name", "Élise"}});
    restoreAlicesSession();
    permissions.microphone = permissions.accessibility = true;
    appState.setLaunchAtLogin(true);
    mainWindow.select(int(SidebarTab::help));
    mainWindow.select(int(SidebarTab::settings));
    appState.recordHotkeyDetection(HotkeyMode::fn, clock.now());
    save("settings-permissions-granted");

    view.resize(960, 900);
    click("changeShortcut");
    save("settings-hotkey-editor");

    // On a full-HD screen at 200 % the editor scrolls; the answer to the key chosen comes
    // into view as it arrives, clear of the footer.
    click("preset-5");
    view.resize(960, 540);
    settleLayout();
    const QString refusal = QStringLiteral("Another application already uses this key as its shortcut.");
    appState.recordHotkeyRegistration(HotkeyMode::commandSpace, false, refusal);
    settleLayout();
    QQuickItem *banner = find("hotkeyStatus");
    QQuickItem *done = find("hotkeyEditorDone");
    ASSERT_TRUE(banner && done);
    EXPECT_EQ(banner->property("message").toString(), refusal);
    const auto shown = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    EXPECT_LT(shown(banner).bottom(), shown(done).top());
    EXPECT_GE(shown(find("preset-5")).top(), 0.0);
    save("settings-hotkey-editor-refused");
}

} // namespace
