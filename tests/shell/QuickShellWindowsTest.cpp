// The shell's real windows around a small test view: size, minimum size, title, floating,
// the view given to each (its properties, its engine readied first), the view's signals
// passed on, the main window's saved geometry and its release when closed. Fails on any
// QML warning where the platform allows.
#include "shell/QuickShellWindows.h"

#include "core/PreferenceStore.h"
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

    const struct {
        ShellWindow window;
        const char *name;
        QSize size;
        QSize minimum;
        bool floating;
    } cases[] = {
        {ShellWindow::onboarding, "onboarding", {740, 700}, {0, 0}, true},
        {ShellWindow::signIn, "sign-in", {580, 640}, {0, 0}, false},
        {ShellWindow::main, "main", {960, 680}, {860, 600}, false},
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
        EXPECT_EQ(view->size(), c.size);
        EXPECT_EQ(view->minimumSize(), c.minimum);
        EXPECT_EQ(view->title(), "Velmo Rire");
        EXPECT_EQ(view->flags().testFlag(Qt::WindowStaysOnTopHint), c.floating);
        EXPECT_EQ(view->rootObject()->width(), c.size.width()) << "the view fills its window";
    }
    EXPECT_TRUE(windows.anyVisible());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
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

    // A saved size under the minimum grows to it.
    preferences.set("VelmoMainWindow", "40,50,300,200");
    QuickShellWindows small(preferences, activation);
    giveShellTestViews(small);
    small.create(ShellWindow::main);
    EXPECT_EQ(small.view(ShellWindow::main)->size(), QSize(860, 600));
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

