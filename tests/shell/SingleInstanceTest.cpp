// The single-instance socket against local peers that misbehave: idle connections are
// capped and time out (in virtual time), a busy running instance keeps its socket, and a
// refused hand-over says so. Each hand-over runs on its own thread, as a second start
// would, while the test thread runs the instance's event loop.
#include "shell/SingleInstance.h"

#include "shell/OtherUserListener.h"
#include "shell/PrivateRuntimeFolder.h"
#include "support/CapturedLog.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"
#include "support/RequiredService.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct SingleInstanceTest : ::testing::Test {
    QTemporaryDir folder;
    QString path = folder.filePath("instance");
    ManualClock clock;
    SingleInstance instance{clock};
    QList<QStringList> received;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QObject::connect(&instance, &SingleInstance::urlsReceived, [this](const QStringList &urls) { received << urls; });
    }

    // A hand-over from another thread, the test's event loop serving it meanwhile.
    SingleInstance::Handover handOverFromAnotherThread(const QStringList &urls, int waitMilliseconds = 3000)
    {
        auto result = std::async(std::launch::async, [this, urls, waitMilliseconds] {
            return SingleInstance::handOver(path, urls, waitMilliseconds);
        });
        EXPECT_TRUE(waitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              waitMilliseconds * 3));
        return result.get();
    }

    // `count` peers that connect and then say nothing.
    std::vector<std::unique_ptr<QLocalSocket>> idlePeers(int count)
    {
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        for (int i = 0; i < count; ++i) {
            peers.push_back(std::make_unique<QLocalSocket>());
            peers.back()->connectToServer(path);
        }
        return peers;
    }

    static int stillConnected(const std::vector<std::unique_ptr<QLocalSocket>> &peers)
    {
        return int(std::count_if(peers.begin(), peers.end(),
                                 [](const auto &peer) { return peer->state() == QLocalSocket::ConnectedState; }));
    }
};

// A listening socket whose backlog is full and that never accepts: a running instance that
// cannot take a connection now (busy, or out of file descriptors).
struct UnreachableListener {
    int listener = -1;
    std::vector<int> queued;

    explicit UnreachableListener(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 0) != 0)
            return;
        for (int i = 0; i < 64; ++i) {
            const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            queued.push_back(peer);
            if (::connect(peer, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                break; // the backlog is full
        }
    }
    ~UnreachableListener()
    {
        for (int peer : queued)
            ::close(peer);
        ::close(listener);
    }
};

} // namespace

TEST_F(SingleInstanceTest, IdlePeersAreCappedAndTimeOutWhileHandOversStillArrive)
{
    ASSERT_TRUE(instance.listen(path));
    constexpr int peerCount = 3 * SingleInstance::mostPeers;
    const auto peers = idlePeers(peerCount);
    // The instance holds the newest few and has closed the others.
    ASSERT_TRUE(waitUntil([&] {
        return instance.peerCount() == SingleInstance::mostPeers && stillConnected(peers) == SingleInstance::mostPeers;
    })) << instance.peerCount() << " held, " << stillConnected(peers) << " connected";
    EXPECT_EQ(peers.back()->state(), QLocalSocket::ConnectedState) << "the newest is kept";

    EXPECT_EQ(handOverFromAnotherThread({"velmo://auth-callback?code=1"}), SingleInstance::Handover::delivered);
    ASSERT_EQ(received, QList<QStringList>{QStringList{"velmo://auth-callback?code=1"}});
    EXPECT_LE(instance.peerCount(), SingleInstance::mostPeers);

    // A peer that starts a request and stalls is closed at the same deadline as the idle ones.
    const int timersBefore = clock.timersStarted();
    QLocalSocket stalled;
    stalled.connectToServer(path);
    ASSERT_TRUE(stalled.waitForConnected(1000));
    stalled.write("velmo://auth-callback?code=2\n");
    ASSERT_TRUE(waitUntil([&] { return clock.timersStarted() == timersBefore + 1 && stalled.bytesToWrite() == 0; }));
    settle();

    clock.advance(SingleInstance::requestDeadline - std::chrono::milliseconds(1));
    EXPECT_EQ(instance.peerCount(), SingleInstance::mostPeers) << "none closed before the deadline";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return stillConnected(peers) == 0 && stalled.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(instance.peerCount(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(received.size(), 1) << "the stalled request was not taken";
}

// A same-user flood of connections evicts peers by the thousand: the log says so once in a
// while, with how many, instead of a line for each.
TEST_F(SingleInstanceTest, AFloodOfConnectionsLogsItsEvictionsOnceInAWhile)
{
    CapturedLog log;
    const auto evictionLines = [] { return CapturedLog::texts(QtCriticalMsg).filter("Closed the oldest"); };
    ASSERT_TRUE(instance.listen(path));
    const auto flood = idlePeers(10 * SingleInstance::mostPeers);
    ASSERT_TRUE(waitUntil([&] { return stillConnected(flood) == SingleInstance::mostPeers; }));
    EXPECT_EQ(evictionLines(), QStringList{"Closed the oldest of too many open hand-over connections"});

    clock.advance(SingleInstance::evictionReportInterval);
    const auto next = idlePeers(2 * SingleInstance::mostPeers);
    ASSERT_TRUE(waitUntil([&] { return stillConnected(next) == SingleInstance::mostPeers; }));
    const QStringList lines = evictionLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.last(), QString("Closed the oldest of too many open hand-over connections (%1 times since the last report)")
                                .arg(9 * SingleInstance::mostPeers));
}

TEST_F(SingleInstanceTest, ARunningInstanceThatCannotBeReachedKeepsItsSocket)
{
    const UnreachableListener running(path);
    ASSERT_GT(running.queued.size(), 0u);

    EXPECT_EQ(SingleInstance::handOver(path, {}, 300), SingleInstance::Handover::noAnswer);
    SingleInstance second(clock);
    EXPECT_FALSE(second.listen(path));
    EXPECT_TRUE(QFileInfo(path).exists()) << "the running instance's socket is still there";

    // Only a socket nobody listens on is replaced.
    const QString stale = folder.filePath("stale");
    {
        const UnreachableListener gone(stale); // its file stays when it closes
    }
    EXPECT_EQ(SingleInstance::handOver(stale, {}, 300), SingleInstance::Handover::noInstance);
    EXPECT_TRUE(second.listen(stale));
}

TEST_F(SingleInstanceTest, AHandOverOutOfBoundsIsRefusedAndSaysSo)
{
    ASSERT_TRUE(instance.listen(path));
    const QString overlong = "velmo://auth-callback?code=" + QString(SingleInstance::longestUrl, 'a');
    QStringList tooMany;
    for (int i = 0; i <= SingleInstance::mostUrls; ++i)
        tooMany << QString("velmo://auth-callback?code=%1").arg(i);
    for (const QStringList &urls : {QStringList{overlong}, tooMany, QStringList{"velmo://a\nvelmo://b"}}) {
        SCOPED_TRACE(urls.size());
        EXPECT_EQ(handOverFromAnotherThread(urls), SingleInstance::Handover::refused);
    }

    // A peer that sends such a request anyway is answered before it is let go.
    for (const QByteArray &request : {QByteArray(SingleInstance::longestUrl + 10, 'a') + "\n\n", tooMany.join('\n').toUtf8() + "\n\n"}) {
        QLocalSocket peer;
        peer.connectToServer(path);
        ASSERT_TRUE(peer.waitForConnected(1000));
        peer.write(request);
        QByteArray answer;
        ASSERT_TRUE(waitUntil([&] {
            answer += peer.readAll();
            return answer.endsWith('\n');
        }));
        EXPECT_EQ(answer, "refused\n");
    }
    EXPECT_TRUE(waitUntil([&] { return instance.peerCount() == 0; })) << instance.peerCount() << " still held";
    EXPECT_TRUE(received.isEmpty());
}

// Another user who got to the socket's place first gets nothing: not the URLs with their
// sign-in codes, not even the request to show a window.
TEST_F(SingleInstanceTest, NothingIsHandedToAListenerOfAnotherUser)
{
    const std::optional<OtherUser> user = otherUser();
    if (!user)
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("root, to run a listener as another user");
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    OtherUserListener squatter(path, *user);
    ASSERT_TRUE(squatter.isListening());

    EXPECT_EQ(SingleInstance::handOver(path, {"velmo://auth-callback?code=secret"}), SingleInstance::Handover::otherUser);
    EXPECT_EQ(squatter.received(), QByteArray()) << "another user received the hand-over";
}

namespace {

// Runs `body` with the environment variable `name` set to `value`, as it was afterwards.
template <typename Body>
auto withEnvironment(const char *name, const QString &value, Body body)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray before = qgetenv(name);
    qputenv(name, value.toUtf8());
    auto result = body();
    if (wasSet)
        qputenv(name, before);
    else
        qunsetenv(name);
    return result;
}

} // namespace

// Without a runtime folder of its own, the socket goes in the temporary folder: never in a
// folder there that another user made or can write into, whoever listens in it.
TEST_F(SingleInstanceTest, AFallbackFolderOthersCanWriteIsNeverUsed)
{
    const std::optional<OtherUser> user = otherUser();
    if (!user)
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("root, to make folders of another user");
    const auto giveAway = [&](const QString &path) {
        return ::chown(QFile::encodeName(path).constData(), user->uid, user->gid) == 0;
    };
    const auto makeFolder = [](const QString &path, mode_t mode) {
        return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const QString name = QString("velmo-%1").arg(::getuid());
    struct Case {
        const char *what;
        std::function<bool(const QString &temp)> prepare;
        bool usualFolderUsed;
    };
    const std::vector<Case> cases{
        {"nothing there yet", [](const QString &) { return true; }, true},
        {"made earlier by this user", [&](const QString &temp) { return makeFolder(temp + '/' + name, 0700); }, true},
        {"another user's, open to all, with a private-looking one of theirs beside it",
         [&](const QString &temp) {
             return makeFolder(temp + '/' + name, 0777) && giveAway(temp + '/' + name)
                    && makeFolder(temp + '/' + name + "-AAAAAA", 0700) && giveAway(temp + '/' + name + "-AAAAAA");
         },
         false},
        {"another user's, private to them",
         [&](const QString &temp) { return makeFolder(temp + '/' + name, 0700) && giveAway(temp + '/' + name); }, false},
        {"this user's, but others can write", [&](const QString &temp) { return makeFolder(temp + '/' + name, 0777); },
         false},
        {"a link to another user's folder",
         [&](const QString &temp) {
             return makeFolder(temp + "/theirs", 0700) && giveAway(temp + "/theirs")
                    && QFile::link(temp + "/theirs", temp + '/' + name);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        ASSERT_TRUE(c.prepare(temp.path()));
        const QString chosen = privateRuntimeFolder(temp.path());
        EXPECT_EQ(chosen == temp.filePath(name), c.usualFolderUsed) << chosen.toStdString();
        EXPECT_TRUE(isPrivateFolder(chosen)) << chosen.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(chosen).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(privateRuntimeFolder(temp.path()), chosen) << "a later start finds the same folder";
    }

    // As the program finds it: Qt refuses a runtime folder of another user, the one it
    // falls back to in the temporary folder too, and our own place there is another
    // user's, who listens in it.
    QTemporaryDir temp;
    QTemporaryDir runtime;
    ASSERT_TRUE(giveAway(runtime.path()));
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0755), 0); // like /tmp, open to the other user
    const QString qtFallback = temp.filePath(QString("runtime-%1").arg(QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name)));
    ASSERT_TRUE(makeFolder(qtFallback, 0700) && giveAway(qtFallback));
    const QString hostile = temp.filePath(name);
    for (const QString &folder : {hostile, hostile + "/app.velmo.Velmo"})
        ASSERT_TRUE(makeFolder(folder, 0777) && giveAway(folder));
    OtherUserListener squatter(hostile + "/app.velmo.Velmo/instance", *user);
    ASSERT_TRUE(squatter.isListening());
    const QString socket = withEnvironment("TMPDIR", temp.path(), [&] {
        return withEnvironment("XDG_RUNTIME_DIR", runtime.path(), [] { return SingleInstance::socketPath("app.velmo.Velmo"); });
    });
    EXPECT_TRUE(socket.startsWith(temp.path() + '/')) << socket.toStdString();
    EXPECT_FALSE(socket.startsWith(hostile + '/')) << socket.toStdString();
    EXPECT_EQ(SingleInstance::handOver(socket, {"velmo://auth-callback?code=secret"}), SingleInstance::Handover::noInstance);
    EXPECT_TRUE(instance.listen(socket));
}
