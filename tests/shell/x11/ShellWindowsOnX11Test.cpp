// The shell's windows under a real window manager (openbox) on the test's X server: a
// window made as large as the screen's free area, or saved there, is fitted once the
// window manager has framed it, so its title bar lies on the screen and not above it.
#include "core/PreferenceStore.h"
#include "platform/ApplicationActivation.h"
#include "shell/QuickShellWindows.h"
#include "shell/ShellWindowSpecs.h"

#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/x11/X11DesktopPieces.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

TEST(ShellWindowsOnX11, AWindowAsTallAsTheScreenShowsItsTitleBarOnIt)
{
    std::optional<TestWindowManager> windowManager;
    VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    InMemoryPreferenceStore preferences;
    // Saved last time at the top left, as tall as the free area.
    preferences.set(shellWindowSpec(ShellWindow::main).geometryKey,
                    QStringLiteral("%1,%2,%3,%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);
    windows.useView(ShellWindow::main, {QUrl(QStringLiteral("qrc:/tests/shell/ShellTestView.qml")), {}, {}});
    windows.create(ShellWindow::main);
    QQuickView *view = windows.view(ShellWindow::main);
    ASSERT_TRUE(view);

    windows.bringForward(ShellWindow::main, false);
    ASSERT_TRUE(waitUntil([&] { return view->isExposed() && !view->frameMargins().isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return area.contains(view->frameGeometry()); }, 5000))
        << "frame " << view->frameGeometry().y() << " to " << view->frameGeometry().bottom() << ", free area "
        << area.y() << " to " << area.bottom();
    EXPECT_GE(view->frameGeometry().top(), area.top()) << "the title bar is on the screen";
    EXPECT_GE(view->height(), view->minimumHeight());
}
