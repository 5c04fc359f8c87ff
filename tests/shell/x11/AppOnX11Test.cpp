// The real program on the test's X server: a first start shows the window start-up routes
// to (onboarding, for a new user), a second start hands its callback URL to the first and
// ends, and the first quits cleanly on SIGTERM. Writes a picture of the window as the X
// server shows it. Settings, data and the instance socket go to scratch folders.
#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo::Testing;

namespace {

struct AppOnX11Test : ::testing::Test {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void SetUp() override
    {
        VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {"config", "data", "runtime"})
            QDir().mkpath(home.path() + "/" + folder);
        QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
        environment.insert("XDG_DATA_HOME", home.path() + "/data");
        environment.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // Qt Quick's software renderer: the X server of the tests has no GPU, and the GL
        // driver it would load leaks at exit under AddressSanitizer.
        environment.insert("QT_QUICK_BACKEND", "software");
#ifdef VELMO_LSAN_OPTIONS
        // The onboarding window's images stay in Qt Quick's caches until the app exits.
        environment.insert("LSAN_OPTIONS", VELMO_LSAN_OPTIONS);
#endif
        // Nothing outside this machine is asked anything.
        environment.insert("VELMO_API_BASE_URL", "127.0.0.1:9");
        environment.insert("VELMO_AUTH_URL", "127.0.0.1:9");
    }

    // The X window ids of visible windows titled `title`.
    static QStringList visibleWindows(const QString &title)
    {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", title});
        search.waitForFinished(kHangGuardMs);
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
};

} // namespace

TEST_F(AppOnX11Test, FirstStartShowsOnboardingAndASecondStartHandsOverItsUrl)
{
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(VELMO_EXECUTABLE), {});
    QStringList shown;
    ASSERT_TRUE(waitUntil([&] { return !(shown = visibleWindows("Velmo Rire")).isEmpty(); }))
        << first.readAll().toStdString();
    EXPECT_EQ(shown.size(), 1);

    // The window as the X server shows it, once it has drawn its first frame, for review.
    QDir().mkpath(VELMO_PICTURES_DIR);
    QImage picture;
    EXPECT_TRUE(waitUntil(
        [&] {
            picture = QGuiApplication::primaryScreen()->grabWindow(shown.first().toULongLong()).toImage();
            return !picture.isNull() && picture.pixelColor(10, 10) != QColor(Qt::black);
        }));
    EXPECT_EQ(picture.size(), QSize(740, 700)); // the onboarding window

    // Docks match the window to the desktop entry by its X class.
    const auto property = [&](const char *name) {
        QProcess xprop;
        xprop.start("xprop", {"-id", shown.first(), name});
        xprop.waitForFinished(kHangGuardMs);
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    };
    const QString windowClass = property("WM_CLASS").section('"', -2, -2);
    EXPECT_FALSE(windowClass.isEmpty()) << property("WM_CLASS").toStdString();
    QFile written(home.path() + "/data/applications/app.velmo.Velmo.desktop");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\nStartupWMClass=" + windowClass.toUtf8() + "\n"));
    QFile packaged(VELMO_PACKAGED_DESKTOP_ENTRY);
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    EXPECT_TRUE(packaged.readAll().contains("\nStartupWMClass=" + windowClass.toUtf8() + "\n"));
    EXPECT_TRUE(picture.save(VELMO_PICTURES_DIR "/shell-x11-first-start.png"));

    // The desktop starts another process for a callback URL: it hands it over and ends.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(VELMO_EXECUTABLE), {"velmo://auth-callback?code=abc"});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(visibleWindows("Velmo Rire").size(), 1); // brought forward, not made twice

    // The desktop entry that sends callback URLs here.
    QFile entry(home.path() + "/data/applications/app.velmo.Velmo.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("MimeType=x-scheme-handler/velmo;"));

    first.terminate();
    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }));
    const QByteArray log = first.readAll();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("Velmo stopped")) << log.toStdString();
}
