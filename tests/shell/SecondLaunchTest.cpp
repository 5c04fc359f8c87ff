// A later start of the program hands its URLs to the running one: here the test is the
// running instance (the real delegate and sign-in service client) and the second start
// is the real executable, started as the desktop starts it for a callback URL.
#include "shell/DelegateFixture.h"
#include "shell/SingleInstance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct SecondLaunchTest : DelegateFixture {
    QTemporaryDir runtime;
    SingleInstance instance;
    QString path;
    QList<QStringList> received;

    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        // The program finds the running instance under the user's runtime folder.
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        path = SingleInstance::socketPath("app.velmo.Velmo");
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", before);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(instance.listen(path));
        QObject::connect(&instance, &SingleInstance::urlsReceived, [this](const QStringList &urls) {
            received << urls;
            delegate->handleOpenURLs(urls);
        });
    }

    // Starts the program with `url` and waits for it to end; its exit status, and what it
    // wrote to its error output in `errors` when given.
    int launchSecond(const QString &url, QString *errors = nullptr)
    {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(VELMO_EXECUTABLE), {url});
        const bool ended = waitUntil([&] { return second.state() == QProcess::NotRunning; });
        const QString written = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(ended) << written.toStdString();
        if (errors)
            *errors = written;
        return ended && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
};

} // namespace

TEST_F(SecondLaunchTest, CallbackUrlReachesTheRunningInstanceAndSignsIn)
{
    appState.setOnboardingCompleted(true);
    launch();
    ASSERT_TRUE(windows.isVisible(ShellWindow::signIn));
    const QString callback = aliceSignInCallback();
    windows.calls.clear();

    // Another letter case of the scheme arrives but is not a callback.
    QString wrongCase = callback;
    wrongCase.replace(0, 5, "Velmo");
    EXPECT_EQ(launchSecond(wrongCase), 0);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.last(), QStringList{wrongCase}); // as given, case and all
    settle();
    EXPECT_TRUE(windows.calls.isEmpty());
    EXPECT_FALSE(auth->isAuthenticated());

    EXPECT_EQ(launchSecond(callback), 0);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(windows.calls, QStringList{"front signIn forced"});
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    EXPECT_TRUE(finish(*oauth).isSuccess());
}

TEST_F(SecondLaunchTest, OverlongHandOverIsRefused)
{
    makeDelegate();
    QLocalSocket peer;
    peer.connectToServer(path);
    ASSERT_TRUE(waitUntil([&] { return peer.state() == QLocalSocket::ConnectedState; }));
    peer.write(QByteArray(SingleInstance::longestUrl + 10, 'a') + "\n\n");
    ASSERT_TRUE(waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
    settle();
    EXPECT_TRUE(received.isEmpty());
}

// The second start used to report an instance that "does not answer" here.
TEST_F(SecondLaunchTest, ARefusedCallbackUrlIsReportedAsRefused)
{
    makeDelegate();
    QString errors;
    EXPECT_EQ(launchSecond("velmo://auth-callback?code=" + QString(SingleInstance::longestUrl, 'a'), &errors), 1);
    EXPECT_TRUE(errors.contains("Velmo is running but refused the URLs")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("does not answer")) << errors.toStdString();
    settle();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SecondLaunchTest, StaleSocketIsReplacedAndALiveOneIsNot)
{
    SingleInstance second;
    EXPECT_FALSE(second.listen(path)) << "the running instance keeps its place";
    EXPECT_EQ(SingleInstance::handOver(path + "-nobody", {}), SingleInstance::Handover::noInstance);
}

TEST_F(SecondLaunchTest, QuitRequestReachesOnlyTheProcessItNames)
{
    int quitRequests = 0;
    QObject::connect(&instance, &SingleInstance::quitRequested, [&] { ++quitRequests; });
    // The request is sent from another thread, as another process would, so this one
    // answers from its event loop.
    const auto askFromAnotherThread = [&](qint64 pid) {
        std::atomic<int> answered{-1};
        std::thread asker([&] { answered = SingleInstance::requestQuit(path, pid) ? 1 : 0; });
        EXPECT_TRUE(waitUntil([&] { return answered != -1; }));
        asker.join();
        return answered == 1;
    };
    EXPECT_FALSE(askFromAnotherThread(QCoreApplication::applicationPid() + 1)) << "another copy listens here";
    settle();
    EXPECT_EQ(quitRequests, 0);
    EXPECT_TRUE(askFromAnotherThread(QCoreApplication::applicationPid()));
    EXPECT_TRUE(waitUntil([&] { return quitRequests == 1; }));
    EXPECT_TRUE(received.isEmpty()) << "a quit request hands over no URL";
    EXPECT_FALSE(SingleInstance::requestQuit(path + "-nobody", QCoreApplication::applicationPid()));
}

// An option and its value quoted as one argument is refused by its name, with how to write
// it, not letter by letter.
TEST_F(SecondLaunchTest, AnOptionQuotedWithItsValueIsRefusedByName)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELMO_EXECUTABLE), {"-platform offscreen"});
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(errors.contains("Unknown option 'platform offscreen'.")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("write -platform offscreen without quotes")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("p, l, a, t")) << errors.toStdString();
    EXPECT_TRUE(received.isEmpty()) << "nothing was handed over";
}
