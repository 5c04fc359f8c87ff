// The bubble on the run's X server: what the X server and a window manager see of its
// window, and that it neither takes the focus nor catches clicks.
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"

#include "bubble/BubbleInputs.h"
#include "platform/linux/X11WindowHints.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/RequiredService.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The application the user is typing into: takes the focus and records what reaches it.
class TargetWindow final : public QRasterWindow {
public:
    QString typed;
    QList<QPoint> clicks;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
    void keyPressEvent(QKeyEvent *event) override { typed += event->text(); }
    void mousePressEvent(QMouseEvent *event) override { clicks.append(event->globalPosition().toPoint()); }
};

// A program of the test desktop, run with an argument list; its standard output.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kHangGuardMs) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString windowId(const QWindow &window)
{
    return QStringLiteral("0x%1").arg(window.winId(), 0, 16);
}

struct BubbleWindowX11Fixture : ::testing::Test, BubbleInputs {
    ManualClock clock;
    QuickBubbleWindowFactory windows{{&state, languages.get(), &accessibility, &clock, showOnAllWorkspaces}};
    BubbleWindowController controller{state, windows, clock};
    TargetWindow target;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb")
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("an X server (DISPLAY) and the xcb platform");
        // The target covers the screen, so the bubble lies over it.
        target.setGeometry(QGuiApplication::primaryScreen()->geometry());
        target.show();
        ASSERT_TRUE(waitUntil([&] { return target.isExposed(); }));
        target.requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &target; }));
    }

    QQuickView *showBubble()
    {
        state.setCurrentMode(VoiceMode::listening);
        controller.show({400, 300});
        QQuickView *view = windows.lastView();
        if (!view || !waitUntil([&] { return view->isExposed(); }))
            return nullptr;
        return view;
    }
};

} // namespace

TEST_F(BubbleWindowX11Fixture, TheWindowManagerSeesAFloatingToolWindowOnEveryWorkspace)
{
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);
    const QString properties = run("xprop", {"-id", windowId(*view)});
    EXPECT_TRUE(properties.contains("_NET_WM_WINDOW_TYPE_UTILITY")) << properties.toStdString();
    EXPECT_TRUE(properties.contains("_NET_WM_STATE_ABOVE")) << properties.toStdString();
    EXPECT_TRUE(properties.contains("_NET_WM_STATE_STICKY")) << properties.toStdString();
    EXPECT_TRUE(properties.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295")) << properties.toStdString();
    // WM_HINTS: the window never asks for the keyboard.
    EXPECT_TRUE(properties.contains("Client accepts input or input focus: False")) << properties.toStdString();

    // Bottom mode on the primary screen: centred, 56 above the free area's bottom.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect expected(available.center().x() + 1 - 270, available.bottom() + 1 - 56 - 220, 540, 220);
    const QString info = run("xwininfo", {"-id", windowId(*view)});
    EXPECT_TRUE(info.contains(QStringLiteral("Absolute upper-left X:  %1\n").arg(expected.x()))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Absolute upper-left Y:  %1\n").arg(expected.y()))) << info.toStdString();
    EXPECT_TRUE(info.contains("Width: 540\n")) << info.toStdString();
    EXPECT_TRUE(info.contains("Height: 220\n")) << info.toStdString();
    EXPECT_TRUE(info.contains("Map State: IsViewable")) << info.toStdString();

    controller.hideImmediately();
    EXPECT_FALSE(windows.lastView());
}

TEST_F(BubbleWindowX11Fixture, TheFocusedWindowKeepsTheKeyboardWhileTheBubbleShows)
{
    ASSERT_TRUE(showBubble());
    EXPECT_EQ(run("xdotool", {"getwindowfocus"}).trimmed().toULongLong(), target.winId());
    run("xdotool", {"type", "--delay", "0", "hi"});
    ASSERT_TRUE(waitUntil([&] { return target.typed == "hi"; })) << target.typed.toStdString();
    EXPECT_EQ(QGuiApplication::focusWindow(), &target);
}

TEST_F(BubbleWindowX11Fixture, AClickOnTheBubbleReachesTheWindowBelow)
{
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);
    // The middle of the capsule.
    const QPoint capsule = view->geometry().topLeft() + QPoint(270, 200);
    run("xdotool", {"mousemove", QString::number(capsule.x()), QString::number(capsule.y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return !target.clicks.isEmpty(); }));
    EXPECT_EQ(target.clicks.first(), capsule);
}
