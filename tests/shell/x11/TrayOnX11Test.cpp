// The tray icon on the test's X server: a tray that starts after the app (trayer, an
// XEmbed tray from Debian) receives the icon without a restart, and a left click on the
// icon opens its menu.
#include "shell/TrayMenu.h"
#include "shell/UpdaterManager.h"

#include "audio/AudioInputManager.h"
#include "core/AppState.h"
#include "core/PreferenceStore.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryLoginItem.h"
#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <QProcess>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(TrayOnX11, ATrayStartedLaterReceivesTheIcon)
{
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    const QString trayer = QStandardPaths::findExecutable("trayer");
    if (trayer.isEmpty())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("trayer is not installed (scripts/setup.sh)");
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display starts without a tray";

    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState state{store, loginItem, activation};
    AudioInputManager inputs{std::make_shared<InMemoryAudioInputCatalog>()};
    UpdaterManager updater{std::make_unique<UnavailableUpdater>()};
    TrayMenu tray(state, inputs, updater, {[] {}, [] {}, [] {}});
    tray.show();
    settle();
    EXPECT_FALSE(tray.trayIcon().geometry().isValid()) << "nowhere to show it yet";

    QProcess host;
    host.start(trayer, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    ASSERT_TRUE(host.waitForStarted(10000));
    EXPECT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return tray.trayIcon().geometry().isValid(); }, 10000))
        << "the icon docked in the tray that appeared";

    // A real left click, through the X server and the tray. The tray may still be placing
    // the icon it has just docked, so a click that came before the icon was where Qt says it
    // is goes again to its place now.
    bool opened = false;
    for (int clicks = 0; clicks < 5 && !opened; ++clicks) {
        const QPoint centre = tray.trayIcon().geometry().center();
        QProcess click;
        click.start("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        ASSERT_TRUE(click.waitForFinished(kHangGuardMs));
        EXPECT_EQ(click.exitCode(), 0);
        opened = waitUntil([&] { return tray.menu().isVisible(); }, 3000);
    }
    EXPECT_TRUE(opened) << "a left click opens the menu";
    tray.menu().hide();
    host.terminate();
    host.waitForFinished(5000);
}
