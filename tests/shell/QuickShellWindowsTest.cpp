// The shell's real windows around a small test view: size, minimum size, title, floating,
// the view given to each (its properties, its engine readied first), the view's signals
// passed on, the main window's saved geometry and its release when closed. Fails on any
// QML warning where the platform allows.
#include "shell/QuickShellWindows.h"

#include "core/PreferenceStore.h"
#include "shell/ShellWindowSpecs.h"
#include "platform/ApplicationActivation.h"
#include "support/CapturedLog.h"
#include "support/EventLoop.h"
#include "support/QmlWarnings.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QScreen>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QUrl shellTestViewUrl(QStringLiteral("qrc:/tests/shell/ShellTestView.qml"));

// The test view in every window.
void giveShellTestViews(QuickShellWindows &windows)
{
    for (const ShellWindow window : {ShellWindow::onboarding, ShellWindow::signIn, ShellWindow::main})
        windows.useView(window, {shellTestViewUrl, {}, {}});
}

} // namespace

TEST(QuickShellWindows, EachWindowHasItsSizeTitleAndTheViewItWasGiven)
{
    QmlWarnings warnings;
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);

    // The windows of one size have it as their least and most, so tiling window managers
    // float them rather than squeeze them. Each is fitted to the screen's free area, which
    // on the test platform is smaller than the main window.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        ShellWindow window;
        const char *name;
        QSize size;
        QSize minimum;
        bool fixed;
        bool floating;
    } cases[] = {
        {ShellWindow::onboarding, "onboarding", {740, 700}, {740, 700}, true, true},
        {ShellWindow::signIn, "sign-in", {580, 640}, {580, 640}, true, false},
        {ShellWindow::main, "main", {960, 680}, {860, 600}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The view's properties reach its root, and its window's engine is readied.
        QQmlEngine *readied = nullptr;
        windows.useView(c.window, {shellTestViewUrl,
                                   {{"objectName", QString::fromLatin1(c.name)}},
                                   [&](QQmlEngine &engine) { readied = &engine; }});
        windows.create(c.window);
        QQuickView *view = windows.view(c.window);
        ASSERT_TRUE(view && view->rootObject());
        view->show(); // the offscreen platform cannot raise or activate
        ASSERT_TRUE(waitUntil([&] { return view->isExposed(); }));
        EXPECT_EQ(view->source(), shellTestViewUrl);
        EXPECT_EQ(view->rootObject()->objectName(), c.name);
        EXPECT_EQ(readied, view->engine());
        EXPECT_EQ(view->size(), c.size.boundedTo(room.size()));
        EXPECT_EQ(view->minimumSize(), c.minimum.boundedTo(room.size()));
        EXPECT_EQ(view->maximumSize(), c.fixed ? view->size() : QWindow().maximumSize());
        // On the screen from where its frame starts (the platform draws a frame around it).
        EXPECT_TRUE(room.contains(QRect(view->framePosition(), view->size())))
            << view->x() << "," << view->y() << " " << view->width() << "x" << view->height() << " in "
            << room.width() << "x" << room.height();
        EXPECT_EQ(view->title(), "Velmo Rire");
        EXPECT_EQ(view->flags().testFlag(Qt::WindowStaysOnTopHint), c.floating);
        EXPECT_EQ(view->rootObject()->width(), view->width()) << "the view fills its window";
    }
    EXPECT_TRUE(windows.anyVisible());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// Sizes on screens of every kind: a large one, a full-HD one at twice the scale (960 x 540
// of the window's units, less a panel), a small one; fixed windows keep one size.
TEST(QuickShellWindows, EveryWindowFitsTheScreensFreeArea)
{
    const QSize fullHdAtTwice(960, 540 - 28);
    const struct {
        ShellWindow window;
        QSize room;
        ShellWindowSizes sizes;
    } cases[] = {
        {ShellWindow::main, {2560, 1400}, {{960, 680}, {860, 600}, {}}},
        {ShellWindow::main, fullHdAtTwice, {{960, 512}, {860, 512}, {}}},
        {ShellWindow::main, {800, 600}, {{800, 600}, {800, 600}, {}}},
        {ShellWindow::onboarding, {2560, 1400}, {{740, 700}, {740, 700}, {740, 700}}},
        {ShellWindow::onboarding, fullHdAtTwice, {{740, 512}, {740, 512}, {740, 512}}},
        {ShellWindow::signIn, fullHdAtTwice, {{580, 512}, {580, 512}, {580, 512}}},
    };
    for (const auto &c : cases) {
        const ShellWindowSizes sizes = shellWindowSizes(shellWindowSpec(c.window), c.room);
        const auto text = [](QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString(); };
        SCOPED_TRACE(text(c.room));
        EXPECT_EQ(text(sizes.size), text(c.sizes.size));
        EXPECT_EQ(text(sizes.minimum), text(c.sizes.minimum));
        EXPECT_EQ(text(sizes.maximum), text(c.sizes.maximum));
    }
}

// A window made before anyone gave it a view is empty, and the log says which one.
TEST(QuickShellWindows, AWindowMadeWithoutAViewIsEmptyAndLogged)
{
    CapturedLog log;
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);
    windows.create(ShellWindow::signIn);
    ASSERT_TRUE(windows.exists(ShellWindow::signIn));
    EXPECT_EQ(windows.view(ShellWindow::signIn)->rootObject(), nullptr);
    EXPECT_TRUE(CapturedLog::texts(QtCriticalMsg).join('\n').contains("sign-in window was made without a view"))
        << CapturedLog::texts(QtCriticalMsg).join('\n').toStdString();
}

// The offscreen platform warns that it can neither raise windows nor fade them: no
// QML warnings are checked here.
TEST(QuickShellWindows, TheViewsSignalsReachTheShellAndAFadedWindowIsMadeAnew)
{
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QObject service; // the sign-in service, as the sign-in view is handed it
    QuickShellWindows windows(preferences, activation, &service);
    giveShellTestViews(windows);
    QSignalSpy finished(&windows, &ShellWindows::onboardingFinished);
    QSignalSpy tutorial(&windows, &ShellWindows::tutorialActivated);
    QSignalSpy signedIn(&windows, &ShellWindows::signedIn);

    windows.create(ShellWindow::onboarding);
    windows.bringForward(ShellWindow::onboarding, false);
    EXPECT_EQ(activation.activations(), 1);
    QObject *onboarding = windows.view(ShellWindow::onboarding)->rootObject();
    QMetaObject::invokeMethod(onboarding, "tutorialActivated");
    EXPECT_EQ(tutorial.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    QMetaObject::invokeMethod(onboarding, "finished");
    EXPECT_EQ(finished.count(), 1);

    windows.create(ShellWindow::signIn);
    QObject *signIn = windows.view(ShellWindow::signIn)->rootObject();
    EXPECT_EQ(signIn->property("signInService").value<QObject *>(), &service) << "the sign-in view gets the service";
    EXPECT_EQ(onboarding->property("signInService").value<QObject *>(), nullptr) << "no other view does";
    QMetaObject::invokeMethod(signIn, "signedIn");
    EXPECT_EQ(signedIn.count(), 1);

    bool faded = false;
    windows.fadeOutAndRelease(ShellWindow::onboarding, [&] { faded = true; });
    ASSERT_TRUE(waitUntil([&] { return faded; }));
    EXPECT_FALSE(windows.exists(ShellWindow::onboarding));
    windows.create(ShellWindow::onboarding);
    EXPECT_EQ(windows.view(ShellWindow::onboarding)->opacity(), 1.0);
    EXPECT_TRUE(windows.view(ShellWindow::onboarding)->rootObject());
}

TEST(QuickShellWindows, MainWindowGeometryIsSavedAndRestored)
{
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    {
        QuickShellWindows windows(preferences, activation);
        giveShellTestViews(windows);
        windows.create(ShellWindow::main);
        windows.bringForward(ShellWindow::main, false);
        QQuickView *view = windows.view(ShellWindow::main);
        view->setGeometry(40, 50, 1000, 700);
        windows.orderOut(ShellWindow::main);
    }
    EXPECT_EQ(preferences.string("VelmoMainWindow"), "40,50,1000,700");

    // Restored on the one screen the offscreen platform has: no larger than it (unless the
    // minimum size is), and on it as far as the size allows, whatever the stored numbers.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto liesOnTheScreen = [&](const QRect &frame) {
        const bool across = frame.width() > screen.width() ? frame.left() == screen.left()
                                                            : frame.left() >= screen.left() && frame.right() <= screen.right();
        const bool down = frame.height() > screen.height() ? frame.top() == screen.top()
                                                            : frame.top() >= screen.top() && frame.bottom() <= screen.bottom();
        return across && down;
    };
    for (const char *saved : {"40,50,1000,700", "0,0,30000,30000", "-2147483000,0,2147483647,600",
                              "2147483000,2147483000,2147483647,2147483647"}) {
        SCOPED_TRACE(saved);
        preferences.set("VelmoMainWindow", QString::fromLatin1(saved));
        QuickShellWindows again(preferences, activation);
        giveShellTestViews(again);
        again.create(ShellWindow::main);
        const QRect frame = again.view(ShellWindow::main)->geometry();
        EXPECT_LE(frame.width(), std::max(screen.width(), 860));
        EXPECT_LE(frame.height(), std::max(screen.height(), 600));
        EXPECT_TRUE(liesOnTheScreen(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
    }

    // A saved size under the minimum grows to it (the minimum itself no larger than the screen).
    preferences.set("VelmoMainWindow", "40,50,300,200");
    QuickShellWindows small(preferences, activation);
    giveShellTestViews(small);
    small.create(ShellWindow::main);
    EXPECT_EQ(small.view(ShellWindow::main)->size(), QSize(860, 600).boundedTo(screen.size()));
}

// Closed, the main window gives its view back; the next show makes it anew where it was.
TEST(QuickShellWindows, AClosedMainWindowIsReleasedAndMadeAnewWhereItWas)
{
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);
    giveShellTestViews(windows);
    windows.create(ShellWindow::main);
    windows.bringForward(ShellWindow::main, false);
    QPointer<QQuickView> view = windows.view(ShellWindow::main);
    ASSERT_TRUE(view && view->rootObject());
    view->setGeometry(40, 50, 1000, 700);

    view->close(); // as its close button does
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    EXPECT_FALSE(windows.exists(ShellWindow::main));

    EXPECT_EQ(preferences.string("VelmoMainWindow"), "40,50,1000,700");

    // Made anew, from the saved place (restoring it is the test above's).
    windows.create(ShellWindow::main);
    windows.bringForward(ShellWindow::main, false);
    ASSERT_TRUE(windows.view(ShellWindow::main)->rootObject());
    EXPECT_TRUE(windows.view(ShellWindow::main)->isVisible());
}

