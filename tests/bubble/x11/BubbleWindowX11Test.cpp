// The bubble on the run's X server: what the X server and a window manager see of its
// window, that it neither takes the focus nor catches clicks, and, under a window manager
// without a compositing manager, that only what it draws covers the windows below and that
// it stays above a full-screen application.
#include "bubble/BubbleDrawnShape.h"
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"
#include "bubble/BubbleViewModel.h"
#include "bubble/WaveformBars.h"

#include "bubble/BubbleInputs.h"
#include "platform/linux/X11WindowHints.h"
#include "support/AccessibilityProbe.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/OrcaSpeech.h"
#include "support/RequiredService.h"
#include "support/x11/X11DesktopPieces.h"
#include "support/x11/X11TestClient.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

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

// The bubble's surfaces are near black; what lies below them in these tests is light.
bool isDark(const QColor &color)
{
    return color.lightness() < 80;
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

// A failed dictation is heard: the bubble announces its message over the accessibility bus
// as a notification that carries the text, and a reader reads its state as a status.
TEST_F(BubbleWindowX11Fixture, AScreenReaderHearsTheBubblesStateAndItsMessage)
{
    AccessibilityProbe probe;
    ASSERT_TRUE(showBubble());
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");
    EXPECT_TRUE(waitUntil([&] { return probe.states(QStringLiteral("Listening…")).output.startsWith("status bar "); }, 5000))
        << probe.tree().toStdString();

    const QString message = QStringLiteral("Voice service is unavailable. Please try again.");
    // The state's word comes with it ("Error").
    const QStringList announced = probe.alertsDuring([&] {
        state.setErrorMessage(message);
        state.setCurrentMode(VoiceMode::error);
        EXPECT_TRUE(waitUntil([&] { return probe.states(message).output.contains("notification "); }));
    });
    EXPECT_EQ(announced.count(message), 1) << announced.join(" | ").toStdString();
}

// Through one dictation Orca says each state the bubble shows, once, while the keyboard
// stays in the window the user writes in.
TEST_F(BubbleWindowX11Fixture, OrcaSaysEachStateOfADictation)
{
    OrcaSpeech orca;
    VELMO_REQUIRE_NONE_MISSING(orca.missing());
    const auto becomes = [&](VoiceMode mode) {
        return [this, mode] {
            state.setCurrentMode(mode);
            if (mode == VoiceMode::connecting)
                controller.show({400, 300});
            settle();
        };
    };
    expectSpokenOnce(orca, {
        {"the hotkey is pressed", becomes(VoiceMode::connecting), {"Connecting…"}},
        {"the recogniser answers", becomes(VoiceMode::listening), {"Listening…"}},
        {"the hotkey is released", becomes(VoiceMode::processing), {"Processing…"}},
        {"the words are written", becomes(VoiceMode::idle), {"Ready"}},
    });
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

// A new set of heights changes only the bars, so it goes to the window without a Qt Quick
// frame, drawn over what the window's renderer last drew under them. What the window holds
// there on the X server is then what Qt Quick draws for the same row: no bar drawn over the
// last row's, none left out, and what lies under the bars as it is; also after a frame that
// repaints the capsule's edge and sheen, under the bars and over them.
TEST_F(BubbleWindowX11Fixture, OnScreenEachWaveformFrameShowsTheBarsAsAWholePictureDoes)
{
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);
    QQuickItem *root = view->rootObject();
    auto *row = root->findChild<QQuickItem *>("capsuleRow");
    auto *bars = root->findChild<WaveformBars *>();
    ASSERT_TRUE(row && bars);
    ASSERT_TRUE(waitUntil([&] { return root->opacity() == 1 && row->opacity() == 1; }));
    int frames = 0;
    QObject::connect(view, &QQuickWindow::frameSwapped, view, [&] { ++frames; });
    const QRect area = bars->mapRectToScene(bars->boundingRect()).toAlignedRect();
    // Premultiplied pixels, as the window holds them; the server's copy may say nothing of
    // their alpha, so only the colour is compared.
    const auto colours = [](const QImage &picture) {
        QImage colour = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < colour.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(colour.scanLine(y));
            for (int x = 0; x < colour.width(); ++x)
                line[x] |= 0xff000000;
        }
        return colour.convertToFormat(QImage::Format_RGB32);
    };
    const auto onTheServer = [&] {
        return colours(
            view->screen()->grabWindow(view->winId(), area.x(), area.y(), area.width(), area.height()).toImage());
    };
    // The server's picture, then the whole window as Qt Quick draws it with the bars drawn
    // anew (a picture of the window alone repaints only what Qt Quick knows to be stale).
    const auto serverShowsWhatQtQuickDraws = [&] {
        const QImage server = onTheServer();
        bars->update();
        const bool same = server == colours(view->grabWindow().copy(area));
        settle();
        return same;
    };
    int tick = 0;
    const auto checkRows = [&](const std::string &when) {
        for (int i = 0; i < 4; ++i, ++tick) {
            const int framesBefore = frames;
            QList<float> bands;
            for (int band = 0; band < 10; ++band)
                bands.append(float(0.5 + 0.5 * std::sin(0.9 * tick + band)));
            state.setFrequencyBands(bands);
            settle();
            EXPECT_EQ(frames, framesBefore) << when << ", row " << i << ": a Qt Quick frame was drawn";
            EXPECT_TRUE(serverShowsWhatQtQuickDraws()) << when << ", row " << i;
        }
    };

    ASSERT_TRUE(serverShowsWhatQtQuickDraws()) << "at first";
    checkRows("listening");
    state.setInteractionType(InteractionType::command);
    // The new accent, badge and hints blend in over a few frames first (a third of a
    // second): until the window has drawn nothing for longer than that.
    QElapsedTimer sinceLastFrame;
    sinceLastFrame.start();
    int framesSeen = frames;
    ASSERT_TRUE(waitUntil([&] {
        if (std::exchange(framesSeen, frames) != frames)
            sinceLastFrame.restart();
        return sinceLastFrame.elapsed() > 500;
    }));
    EXPECT_TRUE(serverShowsWhatQtQuickDraws()) << "after the accent's change";
    checkRows("after the accent's change");
}

namespace {

// The bubble on a desktop that openbox manages, and where no compositing manager runs
// unless a test starts holding its selection: there a translucent window's clear pixels
// show black.
struct BubbleUnderWindowManagerFixture : ::testing::Test, BubbleInputs {
    ManualClock clock;
    QuickBubbleWindowFactory windows{
        {&state, languages.get(), &accessibility, &clock, showOnAllWorkspaces, compositingManagerRunning}};
    BubbleWindowController controller{state, windows, clock};
    std::optional<TestWindowManager> windowManager;

    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(startTestWindowManager(windowManager));
    }

    // The bubble while listening, with the Esc hint, once it has faded and grown in.
    QQuickView *showBubble()
    {
        state.setCurrentMode(VoiceMode::listening);
        state.setBubbleLeftHint(BubbleSideHint::escStop);
        controller.show({400, 300});
        QQuickView *view = windows.lastView();
        if (!view || !waitUntil([&] { return view->isExposed(); }))
            return nullptr;
        auto *row = view->rootObject() ? view->rootObject()->findChild<QQuickItem *>("capsuleRow") : nullptr;
        if (!row || !waitUntil([&] { return view->rootObject()->opacity() == 1 && row->opacity() == 1; }))
            return nullptr;
        return view;
    }

    // A point of the bubble window, in its own coordinates, on the screen.
    static QPoint onScreen(const QQuickView &view, QPoint point) { return view.geometry().topLeft() + point; }

    // Waits until the screen shows at `point` what `expected` accepts (the bubble's
    // animations run in real time). The guard is shorter than a hang's, so that a test
    // with a few failing looks still reports each of them.
    static bool screenShows(QPoint point, const std::function<bool(const QColor &)> &expected)
    {
        return waitUntil([&] { return expected(screenPixel(point)); }, 20000);
    }

    // Waits until the window manager has handled every request sent to it so far: it
    // handles a change of the workspace count after them, and publishes it.
    static bool windowManagerCaughtUp()
    {
        bool ok = false;
        const int count = run("xdotool", {"get_num_desktops"}).trimmed().toInt(&ok);
        const QString next = QString::number(count + 1);
        return ok && xdotool({"set_num_desktops", next})
               && waitUntil([&] { return run("xdotool", {"get_num_desktops"}).trimmed() == next; });
    }
};

// The window the user works in, full screen and white.
struct WhiteWindowBelow {
    TargetWindow window;
    bool show()
    {
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        window.show();
        return waitUntil([&] { return window.isExposed(); });
    }
};

bool isLight(const QColor &color)
{
    return color.lightness() > 200;
}

// The test program, another application, shown full screen by the window manager.
class FullScreenApplication {
public:
    FullScreenApplication()
    {
        m_process.setProgram(QStringLiteral(VELMO_TEST_TARGET_APP));
        m_process.setArguments({QStringLiteral("--full-screen")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~FullScreenApplication()
    {
        m_process.kill();
        m_process.waitForFinished(kHangGuardMs);
    }

    // Its window once it is active and full screen; nothing when it never gets there.
    std::optional<xcb_window_t> waitUntilFullScreen()
    {
        QByteArray said;
        if (!waitUntil([&] {
                said += m_process.readAllStandardOutput();
                return said.contains("ready\n");
            }))
            return std::nullopt;
        bool ok = false;
        const xcb_window_t window = run("xdotool", {"getactivewindow"}).trimmed().toUInt(&ok);
        if (!ok)
            return std::nullopt;
        const QString id = QString::number(window);
        if (!waitUntil([&] { return run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_FULLSCREEN"); }))
            return std::nullopt;
        return window;
    }

private:
    QProcess m_process;
};

} // namespace

TEST_F(BubbleUnderWindowManagerFixture, WithoutACompositorOnlyWhatTheBubbleDrawsCoversTheWindowBelow)
{
    WhiteWindowBelow below;
    ASSERT_TRUE(below.show());
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);

    // Window coordinates: the capsule spans 162-378 and the left hint ends at 148, both in
    // the bottom 40; the card, when there is one, lies 127-413 across, its lower edge at 170.
    // The capsule's point is clear of the waveform and the badge.
    const QPoint capsule = onScreen(*view, {298, 185});
    const QPoint leftHint = onScreen(*view, {142, 200});
    const QPoint betweenHintAndCapsule = onScreen(*view, {155, 200});
    const QPoint whereACardGoes = onScreen(*view, {270, 160});
    const QPoint topCorner = onScreen(*view, {6, 6});
    EXPECT_TRUE(screenShows(capsule, isDark)) << "the capsule does not show";
    EXPECT_TRUE(screenShows(leftHint, isDark)) << "the Esc hint does not show";
    EXPECT_TRUE(isLight(screenPixel(betweenHintAndCapsule)));
    EXPECT_TRUE(isLight(screenPixel(whereACardGoes)));
    EXPECT_TRUE(isLight(screenPixel(topCorner)));

    // A card comes and goes; so does the part of the window it covers.
    state.setErrorMessage(QStringLiteral("No microphone"));
    state.setCurrentMode(VoiceMode::error);
    EXPECT_TRUE(screenShows(whereACardGoes, isDark)) << "the card does not show";
    EXPECT_TRUE(screenShows(leftHint, isLight)) << "the hint's place stays covered after it went";
    state.setCurrentMode(VoiceMode::listening);
    EXPECT_TRUE(screenShows(whereACardGoes, isLight)) << "the card's place stays covered after it went";
    EXPECT_TRUE(isDark(screenPixel(capsule)));
}

// Without a compositing manager, after every frame the window's cut is that frame's drawn
// shape: through the grow-in, while only the waveform moves, as a card comes and the hint
// goes, and as the card fades away.
TEST_F(BubbleUnderWindowManagerFixture, WithoutACompositorTheCutFollowsTheShapeFrameByFrame)
{
    state.setCurrentMode(VoiceMode::listening);
    state.setBubbleLeftHint(BubbleSideHint::escStop);
    controller.show({400, 300});
    QQuickView *view = windows.lastView();
    ASSERT_TRUE(view && view->rootObject());
    QQuickItem &root = *view->rootObject();
    const auto item = [&](const char *name) { return root.findChild<QQuickItem *>(name); };
    const auto drawn = [&] { return regionOf(drawnOutlines(drawnParts(root), root)); };
    int frames = 0;
    QStringList mismatches;
    QObject::connect(view, &QQuickWindow::frameSwapped, view, [&] {
        ++frames;
        if (view->mask() != drawn())
            mismatches << QStringLiteral("frame %1: the cut's bounds %2,%3 %4x%5")
                              .arg(frames)
                              .arg(view->mask().boundingRect().x())
                              .arg(view->mask().boundingRect().y())
                              .arg(view->mask().boundingRect().width())
                              .arg(view->mask().boundingRect().height());
    });

    ASSERT_TRUE(waitUntil([&] { return item("capsuleRow")->opacity() == 1 && root.opacity() == 1; }));
    // The bars move inside the capsule: the cut stays as it was, whether a row takes a Qt
    // Quick frame or goes straight to the window.
    for (int i = 0; i < 6; ++i) {
        state.setFrequencyBands(QList<float>(10, float(i % 2 + 1) / 2));
        settle();
        EXPECT_EQ(view->mask(), drawn()) << "row " << i;
    }
    state.setErrorMessage(QStringLiteral("No microphone"));
    state.setCurrentMode(VoiceMode::error);
    QQuickItem *card = item("messageCard");
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitUntil([&] { return card->opacity() == 1 && !item("leftHint")->isVisible(); }));
    const QPoint cardCentre = card->mapRectToItem(&root, card->boundingRect()).toRect().center();
    EXPECT_TRUE(view->mask().contains(cardCentre));
    state.setCurrentMode(VoiceMode::listening);
    ASSERT_TRUE(waitUntil([&] { return !card->isVisible(); }));
    EXPECT_FALSE(view->mask().contains(cardCentre));

    EXPECT_GT(frames, 10);
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(u'\n').toStdString();
}

TEST_F(BubbleUnderWindowManagerFixture, UnderACompositorTheWindowStaysWholeAndTranslucent)
{
    CompositingManagerSelection compositor;
    ASSERT_TRUE(compositor.isHeld());
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);
    // The compositor blends the clear pixels with what is below; no shape cuts them away.
    EXPECT_TRUE(view->mask().isEmpty());
    const QString shape = run("xwininfo", {"-shape", "-id", windowId(*view)});
    EXPECT_TRUE(shape.contains("No window shape defined")) << shape.toStdString();
}

TEST_F(BubbleUnderWindowManagerFixture, StaysAboveAFullScreenApplication)
{
    FullScreenApplication application;
    const std::optional<xcb_window_t> target = application.waitUntilFullScreen();
    ASSERT_TRUE(target) << "the test program did not go full screen";
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);

    const auto bubbleIsOnTop = [&] {
        const QList<xcb_window_t> stack = stackingOrder();
        return stack.indexOf(topLevelOf(xcb_window_t(view->winId()))) > stack.indexOf(topLevelOf(*target));
    };
    const QPoint capsule = onScreen(*view, {298, 185});
    EXPECT_TRUE(bubbleIsOnTop());
    EXPECT_TRUE(screenShows(capsule, isDark)) << "the full-screen window covers the capsule";

    // The user clicks into the full-screen application: the window manager raises it.
    const QString id = QString::number(*target);
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", id}));
    ASSERT_TRUE(xdotool({"windowraise", id}));
    ASSERT_TRUE(windowManagerCaughtUp());
    EXPECT_TRUE(bubbleIsOnTop());
    EXPECT_TRUE(screenShows(capsule, isDark)) << "the raised full-screen window covers the capsule";
}

TEST_F(BubbleUnderWindowManagerFixture, StaysOnScreenWhenTheUserSwitchesWorkspaces)
{
    QQuickView *view = showBubble();
    ASSERT_TRUE(view);
    const QPoint capsule = onScreen(*view, {298, 185});
    ASSERT_TRUE(screenShows(capsule, isDark));
    for (const QString desktop : {"1", "0"}) {
        ASSERT_TRUE(xdotool({"set_desktop", desktop}));
        ASSERT_TRUE(waitUntil([&] { return run("xdotool", {"get_desktop"}).trimmed() == desktop; }));
        EXPECT_TRUE(run("xwininfo", {"-id", windowId(*view)}).contains("Map State: IsViewable")) << "on workspace " << desktop.toStdString();
        EXPECT_TRUE(screenShows(capsule, isDark)) << "on workspace " << desktop.toStdString();
    }
}
