// The shell's real windows: size, minimum size, title, floating, the main window's saved
// geometry, and a picture of each in build/pictures/shell-*.png. Fails on any QML warning.
#include "shell/QuickShellWindows.h"

#include "core/PreferenceStore.h"
#include "platform/ApplicationActivation.h"
#include "support/EventLoop.h"
#include "support/QmlWarnings.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmo;
using namespace Velmo::Testing;

// All three windows are made by one QuickShellWindows and checked in turn. The warnings recorder
// lives for the whole test, so a QML message from any of them fails it at the end.
TEST(ShellWindowsPictures, EachWindowHasItsSizeTitleAndViewAndRendersWithoutWarnings)
{
    QmlWarnings warnings;
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);
    // mkpath makes the folder with any missing parents, so the saves below also work in a fresh
    // build folder.
    QDir().mkpath(VELMO_PICTURES_DIR);

    // A minimum of 0×0 means no minimum size is set. Only the onboarding window stays on top of
    // others.
    const struct {
        ShellWindow window;
        const char *picture;
        QSize size;
        QSize minimum;
        bool floating;
    } cases[] = {
        {ShellWindow::onboarding, "shell-onboarding", {740, 700}, {0, 0}, true},
        {ShellWindow::signIn, "shell-sign-in", {580, 640}, {0, 0}, false},
        {ShellWindow::main, "shell-main", {960, 680}, {860, 600}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        windows.create(c.window);
        QQuickView *view = windows.view(c.window);
        view->show(); // the offscreen platform cannot raise or activate
        ASSERT_TRUE(view && view->rootObject());
        // Size, title and picture are read only once the platform reports the view exposed.
        ASSERT_TRUE(waitUntil([&] { return view->isExposed(); }));
        EXPECT_EQ(view->size(), c.size);
        EXPECT_EQ(view->minimumSize(), c.minimum);
        EXPECT_EQ(view->title(), "Velmo Rire");
        EXPECT_EQ(view->flags().testFlag(Qt::WindowStaysOnTopHint), c.floating);
        const QImage picture = view->grabWindow();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QStringLiteral(VELMO_PICTURES_DIR "/%1.png").arg(c.picture)));
    }
    // Nothing in the loop hides a window, so at least one is still shown.
    EXPECT_TRUE(windows.anyVisible());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// The offscreen platform warns that it can neither raise windows nor fade them: no
// QML warnings are checked here.
TEST(ShellWindowsPictures, OnboardingButtonFinishesOnceAndFadedWindowsAreMadeAnew)
{
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);
    // The spy counts every emission, so a second click that finished onboarding again would make
    // the count 2.
    QSignalSpy finished(&windows, &ShellWindows::onboardingFinished);
    windows.create(ShellWindow::onboarding);
    windows.bringForward(ShellWindow::onboarding, false);
    auto *button = windows.view(ShellWindow::onboarding)->rootObject()->findChild<QQuickItem *>("finishButton");
    ASSERT_TRUE(button);
    const QPoint middle = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // The same point is clicked twice. The second click must not finish again or close the window,
    // and exactly one activation is recorded across bringForward and both clicks.
    QTest::mouseClick(windows.view(ShellWindow::onboarding), Qt::LeftButton, {}, middle);
    QTest::mouseClick(windows.view(ShellWindow::onboarding), Qt::LeftButton, {}, middle);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(windows.view(ShellWindow::onboarding)->isVisible());
    EXPECT_EQ(activation.activations(), 1);

    bool faded = false;
    // The fade ends asynchronously, so the callback raises a flag to wait on. Afterwards the
    // window no longer exists, and creating it again starts fully opaque instead of at the faded
    // opacity.
    windows.fadeOutAndRelease(ShellWindow::onboarding, [&] { faded = true; });
    ASSERT_TRUE(waitUntil([&] { return faded; }));
    EXPECT_FALSE(windows.exists(ShellWindow::onboarding));
    windows.create(ShellWindow::onboarding);
    EXPECT_EQ(windows.view(ShellWindow::onboarding)->opacity(), 1.0);
}

TEST(ShellWindowsPictures, MainWindowGeometryIsSavedAndRestored)
{
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    {
        // The windows object lives only in this block, and the preference is read after it is
        // gone. The stored form is x,y,width,height as text, e.g. "40,50,1000,700" for the
        // geometry set below.
        QuickShellWindows windows(preferences, activation);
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
    // Checked per axis: a frame wider than the screen must start at its left edge, and any other
    // frame must lie wholly between the edges. Heights are checked the same way against top and
    // bottom.
    auto liesOnTheScreen = [&](const QRect &frame) {
        const bool across = frame.width() > screen.width() ? frame.left() == screen.left()
                                                            : frame.left() >= screen.left() && frame.right() <= screen.right();
        const bool down = frame.height() > screen.height() ? frame.top() == screen.top()
                                                            : frame.top() >= screen.top() && frame.bottom() <= screen.bottom();
        return across && down;
    };
    // Stored numbers of every kind: one that fits, a 30000-pixel square larger than any screen, a
    // left edge near the most negative int with a width near the largest, and a corner and size
    // both near the largest int, whose sum would overflow int.
    for (const char *saved : {"40,50,1000,700", "0,0,30000,30000", "-2147483000,0,2147483647,600",
                              "2147483000,2147483000,2147483647,2147483647"}) {
        SCOPED_TRACE(saved);
        preferences.set("VelmoMainWindow", QString::fromLatin1(saved));
        QuickShellWindows again(preferences, activation);
        again.create(ShellWindow::main);
        const QRect frame = again.view(ShellWindow::main)->geometry();
        // The size may exceed the screen only where the 860×600 minimum is itself larger.
        EXPECT_LE(frame.width(), std::max(screen.width(), 860));
        EXPECT_LE(frame.height(), std::max(screen.height(), 600));
        EXPECT_TRUE(liesOnTheScreen(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
    }

    // A saved size under the minimum grows to it.
    preferences.set("VelmoMainWindow", "40,50,300,200");
    // A stored 300×200 is below the 860×600 minimum, so the restored window grows to exactly that
    // minimum.
    QuickShellWindows small(preferences, activation);
    small.create(ShellWindow::main);
    EXPECT_EQ(small.view(ShellWindow::main)->size(), QSize(860, 600));
}

// Closed, the main window gives its view back; the next show makes it anew where it was.
TEST(ShellWindowsPictures, AClosedMainWindowIsReleasedAndMadeAnewWhereItWas)
{
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    QuickShellWindows windows(preferences, activation);
    windows.create(ShellWindow::main);
    windows.bringForward(ShellWindow::main, false);
    QPointer<QQuickView> view = windows.view(ShellWindow::main);
    ASSERT_TRUE(view && view->rootObject());
    view->setGeometry(40, 50, 1000, 700);

    view->close(); // as its close button does
    settle();
    // Pending deferred deletions are delivered now, so a view released with deleteLater is
    // actually destroyed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    EXPECT_FALSE(windows.exists(ShellWindow::main));

    // Closing stores the last geometry, just as orderOut does.
    EXPECT_EQ(preferences.string("VelmoMainWindow"), "40,50,1000,700");

    // Made anew, from the saved place (restoring it is the test above's).
    windows.create(ShellWindow::main);
    windows.bringForward(ShellWindow::main, false);
    ASSERT_TRUE(windows.view(ShellWindow::main)->rootObject());
    EXPECT_TRUE(windows.view(ShellWindow::main)->isVisible());
}

namespace {

// The sign-in service as the sign-in view sees it.
class SignInService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
public:
    // This is the value behind the isAuthenticated property that the sign-in view reads.
    bool isAuthenticated() const { return m_signedIn; }
    // The signal fires even when the value does not change, so setting false on a false service
    // still notifies.
    void setSignedIn(bool signedIn)
    {
        m_signedIn = signedIn;
        Q_EMIT isAuthenticatedChanged();
    }
Q_SIGNALS:
    void isAuthenticatedChanged();

private:
    bool m_signedIn = false;
};

} // namespace

TEST(ShellWindowsPictures, SignInViewReportsTheCompletedSignIn)
{
    QmlWarnings warnings;
    InMemoryPreferenceStore preferences;
    RecordedApplicationActivation activation;
    SignInService service;
    // The service is passed as a QObject whose isAuthenticated property and change signal the view
    // uses, so this small class is all it needs.
    QuickShellWindows windows(preferences, activation, &service);
    QSignalSpy signedIn(&windows, &ShellWindows::signedIn);
    windows.create(ShellWindow::signIn);
    // This emits while the value is still false. The count stays 0 because signedIn follows a true
    // value, not the bare notification.
    service.setSignedIn(false);
    EXPECT_EQ(signedIn.count(), 0);
    service.setSignedIn(true);
    EXPECT_EQ(signedIn.count(), 1);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

#include "ShellWindowsPicturesTest.moc"
