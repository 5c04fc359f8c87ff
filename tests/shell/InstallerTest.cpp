// The install from start to quit: closing a running installed copy, the steps' texts, the
// window's failure texts and Try Again, what is started, and pictures of the window.
#include "shell/InstallerFixture.h"
#include "shell/InstallerWindow.h"

#include "support/DarkPictures.h"
#include "support/DrawnContrast.h"
#include "support/EventLoop.h"
#include "support/Printers.h"
#include "support/QmlWarnings.h"
#include "support/ViewStateRules.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

using InstallerTest = InstallerFixture;

TEST_F(InstallerTest, InstallsOpensTheCopyLeavesTheCleanupAndQuits)
{
    QStringList statuses;
    QObject::connect(&coordinator.state(), &InstallerState::statusChanged, [&] { statuses << status(); });
    // Without a context, begin refuses and nothing is copied or started.
    EXPECT_FALSE(coordinator.begin(std::nullopt));
    ASSERT_TRUE(coordinator.begin(context()));
    settle();
    // No running copy: from preparing straight to the copy, which names the real place.
    EXPECT_EQ(statuses, (QStringList{"Moving to " + root.path() + "/apps...", InstallerState::opening}));
    EXPECT_TRUE(QFile::exists(destination() + "/bundle.json"));
    // The copy is in place at once, but starting it waits on the clock.
    EXPECT_TRUE(processes.calls.isEmpty()) << "opened only after its wait";

    // The installed copy is started 0.9 s after the copy, with no arguments.
    clock.advanceSeconds(0.9);
    ASSERT_EQ(processes.calls.size(), 1);
    EXPECT_EQ(processes.calls[0], (RecordingProcessRunner::Call{destination() + "/velmo", {}}));
    EXPECT_EQ(quits, 0);
    // At 1.25 s the cleanup shell is started and the installer quits. From index 3 on, its
    // arguments are this process's id, the volume device, and three empty values, because the
    // context has no image.
    clock.advanceSeconds(0.35);
    ASSERT_EQ(processes.calls.size(), 2);
    EXPECT_EQ(processes.calls[1].program, "/bin/sh");
    EXPECT_EQ(processes.calls[1].arguments.mid(3), (QStringList{"777", "/dev/loop3", "", "", ""}));
    EXPECT_EQ(quits, 1);
    // Quitting does not reset the state, which stays working until the process ends.
    EXPECT_TRUE(coordinator.state().isWorking());
}

// The coordinator asks the installed copy to quit, then polls it. The numbers here fit one poll
// per 0.2 s: three live polls pass by 0.6 s, and 25 polls make the 5 s limit.
TEST_F(InstallerTest, RunningInstalledCopyIsAskedToQuitAndWaitedForFiveSeconds)
{
    running.running = 4242;
    running.quitAfterPolls = 3;
    coordinator.begin(context());
    settle();
    EXPECT_EQ(status(), InstallerState::closingInstalledCopy);
    EXPECT_EQ(running.asked, QList<qint64>{4242});
    clock.advanceSeconds(0.6);
    EXPECT_EQ(status(), InstallerState::opening);

    // One that never quits: the failure after the 25th wait, the request stands.
    QDir(destination()).removeRecursively();
    // Rearms the model so the copy never quits, then reruns through startInstall, the same entry
    // Try Again uses.
    running.polls = 0;
    running.quitAfterPolls = -1;
    coordinator.startInstall();
    settle();
    // At 4.8 s the wait is still under way. The failure comes only at 5.0 s.
    clock.advanceSeconds(4.8);
    EXPECT_TRUE(coordinator.state().isWorking());
    clock.advanceSeconds(0.2);
    EXPECT_FALSE(coordinator.state().isWorking());
    EXPECT_EQ(coordinator.state().failureMessage(),
              "Velmo Rire is already running from " + root.path() + "/apps. Quit that copy, then try again.");
    // The status keeps the step that failed, so the window names what was under way.
    EXPECT_EQ(coordinator.state().status(), InstallerState::closingInstalledCopy);
    // The destination removed above is not recreated, so nothing is copied while the old copy
    // still runs.
    EXPECT_FALSE(QFile::exists(destination()));
    // The failure brings the window to the front once.
    EXPECT_EQ(activation.activations(), 1);
}

TEST_F(InstallerTest, ThisProcessIsNeverTheRunningCopy)
{
    // The pid equals ownProcessId, so the installer must not ask itself to quit.
    running.running = 777;
    coordinator.begin(context());
    settle();
    EXPECT_TRUE(running.asked.isEmpty());
    EXPECT_EQ(status(), InstallerState::opening);
}

// Another copy running as this user's Velmo (the package's) would take the installed
// copy's start: it is closed like an installed one.
TEST_F(InstallerTest, AnotherRunningCopyIsAskedToQuitToo)
{
    // Only the listening instance is set, with `running` left empty. With quitAfterPolls 1, it is
    // gone on the second poll.
    running.instance = 5151;
    running.quitAfterPolls = 1;
    QStringList statuses;
    QObject::connect(&coordinator.state(), &InstallerState::statusChanged, [&] { statuses << status(); });
    coordinator.begin(context());
    settle();
    EXPECT_EQ(running.asked, QList<qint64>{5151});
    clock.advanceSeconds(0.2);
    // value(0) returns an empty string if no status was recorded, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(statuses.value(0), InstallerState::closingInstalledCopy);
    EXPECT_EQ(status(), InstallerState::opening);
}

TEST_F(InstallerTest, WindowShowsStepsFailureAndTryAgain)
{
    QmlWarnings warnings;
    // Starting a process fails, so the open at 0.9 s produces the "could not open" failure.
    processes.startSucceeds = false;
    std::unique_ptr<QQuickView> window = makeInstallerWindow(coordinator);
    window->show();
    ASSERT_TRUE(window->rootObject());
    EXPECT_EQ(window->title(), "Install Velmo Rire");
    EXPECT_EQ(window->size(), QSize(420, 220));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a fixed size: no resizing, no maximising";
    auto *icon = window->rootObject()->findChild<QQuickItem *>("appIcon");
    ASSERT_TRUE(icon);
    // 1 is Image.Ready, as the message says.
    EXPECT_EQ(icon->property("status").toInt(), 1) << "the app's icon is loaded (Image.Ready)";
    EXPECT_EQ(icon->size(), QSizeF(64, 64));
    auto *detail = window->rootObject()->findChild<QQuickItem *>("detail");
    auto *progress = window->rootObject()->findChild<QQuickItem *>("progress");
    auto *buttons = window->rootObject()->findChild<QQuickItem *>("buttons");
    ASSERT_TRUE(detail && progress && buttons);
    QDir().mkpath(VELMO_PICTURES_DIR);

    coordinator.begin(context());
    // begin sets the status synchronously, before any event-loop run.
    EXPECT_EQ(detail->property("text").toString(), InstallerState::preparing);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(buttons->isVisible());
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    // Each window state is saved as a picture and checked for drawn contrast and view-state rules.
    EXPECT_TRUE(window->grabWindow().save(VELMO_PICTURES_DIR "/shell-installer-working.png"));
    expectReadableAsDrawn(*window, "shell-installer-working");
    ViewStateRules::check(*window, "shell-installer-working");

    settle();
    clock.advanceSeconds(0.9); // the open fails
    const QString failure =
        "Velmo Rire was installed, but the system could not open it automatically. Open Velmo Rire from your "
        "applications menu.";
    EXPECT_EQ(detail->property("text").toString(), failure);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(buttons->isVisible());
    EXPECT_TRUE(QFile::exists(destination())); // the new copy stays installed
    // Every line of the failure and both buttons show: the window grows in height only.
    EXPECT_EQ(window->width(), 420);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->maximumSize(), window->size());
    // The bottom edge of the buttons must fall inside the grown window.
    EXPECT_LE(buttons->mapToScene(QPointF(0, buttons->height())).y(), window->height());
    QImage failed;
    // Grabs repeatedly until the image, in device pixels, is as tall as the grown window, so the
    // saved picture is not an earlier, shorter frame.
    ASSERT_TRUE(waitUntil([&] {
        failed = window->grabWindow();
        return failed.height() >= window->height() * failed.devicePixelRatio();
    }));
    EXPECT_TRUE(failed.save(VELMO_PICTURES_DIR "/shell-installer-failed.png"));
    expectReadableAsDrawn(*window, "shell-installer-failed");
    // The same state is checked and saved again in dark appearance.
    EXPECT_TRUE(grabDark(*window, [&] { expectReadableAsDrawn(*window, "shell-installer-failed-dark"); })
                    .save(VELMO_PICTURES_DIR "/shell-installer-failed-dark.png"));
    ViewStateRules::check(*window, "shell-installer-failed");

    // Return runs Try Again: the failure goes, the progress comes back.
    processes.startSucceeds = true;
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return goes to the window itself, which triggers Try Again.
    QCoreApplication::sendEvent(window.get(), &returnKey);
    EXPECT_TRUE(coordinator.state().isWorking());
    EXPECT_EQ(detail->property("text").toString(), InstallerState::preparing);
    settle();
    // 0.9 s to the open plus 0.35 s to the cleanup and quit, as in the first test.
    clock.advanceSeconds(1.25);
    EXPECT_EQ(quits, 1);
    // The offscreen platform cannot hand the fixed size to a window manager, nor raise the
    // window at the failure, and says so each time; X11 can.
    const QStringList shown = warnings.messages().filter(
        QRegularExpression("^(?!This plugin does not support (propagateSizeHints|raise)\\(\\))"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    // The window is destroyed first and the loop settled while the coordinator it shows still
    // exists.
    window.reset();
    settle();
}

// The window is the installer's only presence: closing it never leaves a process behind.
TEST_F(InstallerTest, ClosingTheWindowEndsTheInstaller)
{
    // After a failure: at once.
    processes.startSucceeds = false;
    std::unique_ptr<QQuickView> window = makeInstallerWindow(coordinator);
    window->show();
    coordinator.begin(context());
    settle();
    clock.advanceSeconds(0.9);
    ASSERT_FALSE(coordinator.state().isWorking());
    EXPECT_EQ(activation.activations(), 1);
    // With no step running, closing the window quits straight away.
    window->close();
    EXPECT_EQ(quits, 1);

    // While a step runs: the step goes on, and its failure ends the process instead of
    // asking for a window nobody sees.
    window->show();
    // Try Again starts a new attempt with the window shown again, and it fails again at 0.9 s.
    coordinator.startInstall();
    settle();
    window->close();
    // Closing mid-step does not quit yet; the quit waits for the step to end.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(coordinator.state().isWorking());
    clock.advanceSeconds(0.9);
    EXPECT_FALSE(coordinator.state().isWorking());
    // The failure ends the process because the window is closed.
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(activation.activations(), 1) << "not brought back to the front";
    window.reset();
    settle();
}

TEST_F(InstallerTest, FailureTextsNameTheInstallPlaceAndTheFolderToCopy)
{
    const struct {
        InstallErrorKind kind;
        const char *text;
    } cases[] = {
        {InstallErrorKind::applicationsNotWritable,
         "Velmo Rire could not write to ~/.local/share/app.velmo.Velmo. Copy the folder velmo-1.2.0-linux-x86_64 to "
         "~/.local/share/app.velmo.Velmo/VelmoRire manually, then open velmo from there."},
        {InstallErrorKind::destinationIsNotVelmoDira,
         "A folder named VelmoRire already exists in ~/.local/share/app.velmo.Velmo, but it does not look like this "
         "app. Move it aside, then try again."},
        {InstallErrorKind::other,
         "Velmo Rire could not finish installing. Try again, or copy the folder velmo-1.2.0-linux-x86_64 to "
         "~/.local/share/app.velmo.Velmo/VelmoRire manually."},
    };
    // The home prefix, here given with a trailing slash, becomes "~". The bundle's own folder is
    // dropped, leaving the folder that holds it.
    const QString place = installPlaceName("/home/ann/.local/share/app.velmo.Velmo/VelmoRire", "/home/ann/");
    for (const auto &c : cases)
        EXPECT_EQ(installFailureMessage({c.kind, {}, std::nullopt, {}}, place, "velmo-1.2.0-linux-x86_64"), c.text);

    // Outside the home folder the place is named in full; a look-alike prefix is not home.
    EXPECT_EQ(installPlaceName("/data/apps/Velmo Rire", "/home/ann"), "/data/apps");
    // "/home/anna" starts with the characters "/home/ann" but is not under it, so the prefix must
    // end at a path separator.
    EXPECT_EQ(installPlaceName("/home/anna/apps/Velmo Rire", "/home/ann"), "/home/anna/apps");
    // With "/" as home, paths are not shortened to "~".
    EXPECT_EQ(installPlaceName("/srv/apps/Velmo Rire", "/"), "/srv/apps");
}

// The version comparison is numeric: as strings, "1.10.0" would sort before "1.2.0". A different
// identifier is foreign whatever its version.
TEST_F(InstallerTest, NewerOrForeignInstallIsNeitherStoppedNorTouched)
{
    const struct {
        const char *identifier;
        const char *version;
    } installed[] = {{"app.velmo.Velmo", "1.10.0"}, {"com.example.Other", "0.1.0"}};
    for (const auto &copy : installed) {
        QDir(destination()).removeRecursively();
        QDir().mkpath(destination());
        QFile meta(destination() + "/bundle.json");
        ASSERT_TRUE(meta.open(QIODevice::WriteOnly));
        meta.write(QJsonDocument(QJsonObject{{"identifier", copy.identifier}, {"version", copy.version}}).toJson());
        meta.close();
        // A running installed copy is present, yet it must not be asked to quit.
        running.running = 4242;
        running.asked.clear();

        coordinator.begin(context());
        settle();
        // Six seconds passes the 5 s quit wait, so a late request would have shown up by now.
        clock.advanceSeconds(6);
        EXPECT_TRUE(running.asked.isEmpty()) << copy.identifier;
        EXPECT_FALSE(coordinator.state().isWorking());
        // No process is started: neither the installed copy nor the cleanup.
        EXPECT_EQ(processes.calls.size(), 0u);
        QFile kept(destination() + "/bundle.json");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll().contains(copy.version)) << "the installed copy is left as it was";
    }
}
