// The app's own windows and its tray menu as a screen reader meets them, over the real
// accessibility bus: each window opens with the keyboard on one named control, every
// control has a name, a signed-out user leaves a browser sign-in and asks for a link by
// e-mail through the accessible actions alone, and the tray menu's Show item opens the main
// window.
#include "../AppModels.h"

#include "support/AccessibilityProbe.h"
#include "support/AlertsHeard.h"
#include "support/Printers.h"
#include "support/QmlWarnings.h"
#include "support/RealClick.h"
#include "support/RequiredService.h"

#include <QMenu>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class AppAccessibilityTest : public ::testing::Test, protected AppModels {
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void expectAllNamed(const QString &where)
    {
        settle();
        const QStringList unnamed = probe.unnamedObjects();
        EXPECT_TRUE(unnamed.isEmpty()) << where.toStdString() << ":\n" << unnamed.join('\n').toStdString();
    }

    void act(const QString &name, const QString &action = QStringLiteral("Press"))
    {
        const AccessibilityProbe::Result result = probe.act(name, action);
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
        settle();
    }

    AccessibilityProbe probe;
};

TEST_F(AppAccessibilityTest, TheSignInWindowSendsAnEmailLinkByAccessibleActionsAlone)
{
    QmlWarnings warnings;
    AppComposition app(models(), config());
    startUp(app);
    QQuickView *window = app.windows().view(ShellWindow::signIn);
    ASSERT_TRUE(window && window->isVisible());
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");

    expectAllNamed("sign-in methods");
    EXPECT_TRUE(waitUntil([&] { return probe.states("Continue with Google").output.contains("focused"); }, 5000))
        << "the window opens with the keyboard on the first method";
    act("Continue with Google");
    ASSERT_TRUE(waitUntil([&] { return !opener->opened().isEmpty(); }));
    expectAllNamed("waiting for the browser");
    EXPECT_TRUE(probe.states("Continue in Google").output.startsWith("label ")) << "the waiting card reads as text";
    act("Choose another method");
    act("Continue with E-mail");
    expectAllNamed("e-mail form");
    EXPECT_TRUE(probe.states("E-mail address").output.contains("focused")) << "the form opens on its field";
    // Qt's bridge offers no editable-text interface for a Qt Quick field: a screen reader's
    // user moves the focus to the field by its name and types.
    act("E-mail address", "SetFocus");
    for (const char key : QByteArray("alice@example.com"))
        QTest::keyClick(window, key);
    act("Send Sign-In Link");
    ASSERT_TRUE(waitUntil([&] { return !auth.http().requestsTo("/auth/v1/otp").empty(); }));
    const QByteArray body = auth.http().requestsTo("/auth/v1/otp").front().body;
    EXPECT_TRUE(body.contains("alice@example.com")) << body.toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto *send = window->rootObject()->findChild<QQuickItem *>("sendButton");
        return send && send->property("text") == "Resend Sign-In Link";
    })) << "the view shows the link as sent";
    expectAllNamed("link sent");

    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// Each window of the app as a reader meets it at its first open: the keyboard goes once,
// straight to a named control, which shows its ring, whatever start-up does meanwhile (a
// stored sign-in being restored turns the sign-in methods off and on again).
TEST_F(AppAccessibilityTest, EachWindowOpensWithTheKeyboardOnceOnANamedRingedControl)
{
    QmlWarnings warnings;
    const struct {
        const char *what;
        ShellWindow window;
        std::function<void()> setUp;
    } starts[] = {
        {"the sign-in window", ShellWindow::signIn, [] {}},
        {"the main window", ShellWindow::main, [&] { storeAlicesSession(); }},
        {"the onboarding window", ShellWindow::onboarding, [&] { preferences->remove("onboardingCompleted"); }},
        // It opens on the sign-in step while the sign-in is restored, and goes on from there.
        {"the onboarding window of a user signed in before", ShellWindow::onboarding,
         [&] {
             preferences->remove("onboardingCompleted");
             storeAlicesSession();
         }},
    };
    // A process is on the bus once it shows a window: a window of the test's own puts it
    // there first, so the probe listens as each window of the app first opens.
    QQuickWindow onTheBus;
    onTheBus.resize(40, 40);
    onTheBus.show();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    for (const auto &start : starts) {
        SCOPED_TRACE(start.what);
        PlatformServices platform = models();
        start.setUp();
        AppComposition app(std::move(platform), config());
        QQuickView *window = nullptr;
        const QStringList stops = probe.heardDuring([&] {
            startUp(app);
            window = app.windows().view(start.window);
            ASSERT_TRUE(window && window->isVisible());
            EXPECT_TRUE(waitUntil([&] {
                const QQuickItem *focused = window->activeFocusItem();
                return focused && focused->activeFocusOnTab();
            }));
            settle();
        }).filter(QRegularExpression("^focus: "));
        ASSERT_TRUE(window);
        EXPECT_EQ(stops.size(), 1) << stops.join(", ").toStdString();
        for (const QString &stop : stops)
            EXPECT_TRUE(namesItsStop(stop)) << "a stop with no name: " << stop.toStdString();
        const QQuickItem *focused = window->activeFocusItem();
        const QQuickItem *ring = focused ? focused->findChild<QQuickItem *>("focusRing", Qt::FindDirectChildrenOnly) : nullptr;
        EXPECT_TRUE(ring && ring->isVisible()) << "the keyboard's control shows its ring: " << focused;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(AppAccessibilityTest, TheTrayMenuNamesItsItemsAndItsShowItemOpensTheMainWindow)
{
    AppComposition app(models(), config());
    storeAlicesSession();
    startUp(app);
    ASSERT_TRUE(app.tray());
    // Without a tray on the test display the start shows the main window: the user closes it.
    if (QQuickView *main = app.windows().view(ShellWindow::main))
        main->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(app.windows().anyVisible());
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");

    // A keyboard user opens the menu and moves onto its first item, which a screen reader
    // announces: from there it reads the menu. The probe may ask for another move, by which
    // time its press may have closed the menu.
    QMenu &menu = app.tray()->menu();
    const auto open = [&menu] {
        if (!menu.isVisible())
            menu.popup(QPoint(40, 40));
        return waitUntil([&] { return menu.isVisible(); });
    };
    const auto moveDown = [&menu] {
        if (menu.isVisible())
            QTest::keyClick(&menu, Qt::Key_Down);
    };
    ASSERT_TRUE(open());
    const QStringList unnamed = probe.unnamedInMenu(moveDown);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();

    ASSERT_TRUE(open());
    const AccessibilityProbe::Result shown = probe.actInMenu("Show Velmo Rire", "Press", moveDown);
    EXPECT_TRUE(shown.ok()) << shown.errors.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const QQuickView *main = app.windows().view(ShellWindow::main);
        return main && main->isVisible();
    })) << "the item opens the main window";
    EXPECT_TRUE(waitUntil([&] { return !menu.isVisible(); })) << "and the menu closes behind it";
}

// Signing out closes the main window: a reader hears nothing of it, whichever page it was
// on, least of all the warning about missing permissions that Settings keeps hidden while
// both are granted.
TEST_F(AppAccessibilityTest, SigningOutFromAnyPageTellsAReaderNothing)
{
    QmlWarnings warnings;
    for (const SidebarTab page : {SidebarTab::dashboard, SidebarTab::writing, SidebarTab::settings, SidebarTab::help}) {
        SCOPED_TRACE(int(page));
        AppComposition app(models(), config());
        permissions->accessibility = true;
        storeAlicesSession();
        startUp(app);
        // Without a tray on the test display the start shows the main window.
        QQuickView *main = app.windows().view(ShellWindow::main);
        ASSERT_TRUE(main && main->isVisible());
        if (!probe.waitUntilOnBus())
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
        app.appState().setSelectedSidebarTab(page);
        settle();
        const auto press = [&](const char *name) {
            QQuickItem *item = main->rootObject()->findChild<QQuickItem *>(name);
            ASSERT_TRUE(item && item->isVisible()) << name;
            clickAtCentre(main, item);
            settle();
        };
        press("accountButton");
        press("signOutButton");
        ASSERT_TRUE(waitUntil([&] {
            const QObject *confirmation = main->rootObject()->findChild<QObject *>("signOutConfirmation");
            return confirmation && confirmation->property("opened").toBool();
        }));

        const QStringList heard = probe.alertsDuring([&] {
            press("confirmSignOut");
            EXPECT_TRUE(waitUntil([&] { return !app.windows().exists(ShellWindow::main); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
        });
        EXPECT_EQ(heard, QStringList());
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

} // namespace
