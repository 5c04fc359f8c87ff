// The one test against the desktop's real secret store. CI runs it inside a D-Bus session
// with an unlocked gnome-keyring and sets CI=true, so there it must run; a developer's
// plain ctest without a reachable secret service skips it.
#include "platform/linux/KeychainSessionStore.h"

#include "core/AppConfig.h"
#include "core/AuthManager.h"
#include "core/AuthSession.h"
#include "foundation/VelmoError.h"
#include "platform/UrlOpener.h"
#include "support/CapturedLog.h"
#include "support/ErrorOf.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"
#include "support/RequiredService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const QString testService = QStringLiteral(VELMO_APP_ID ".tests");

// Runs the main thread's posted work only. The secret store's answers arrive through the
// event dispatcher's other sources, so calls that were started stay open.
void runPostedWork()
{
    for (int pass = 0; pass < 50; ++pass)
        QCoreApplication::sendPostedEvents();
}

// A sign-in service nobody listens at: these tests end before any request is sent.
AppConfig unreachableService()
{
    const QVariantMap values{{"SupabaseScheme", "http"}, {"SupabaseURL", "127.0.0.1:9"}, {"SupabaseAnonKey", "key"},
                             {"VelmoAPIScheme", "https"}, {"VelmoAPIBaseURL", "api.velmo.test"},
                             {"VelmoURLScheme", "velmo"}};
    return AppConfig(values, QStringLiteral("/nonexistent/velmo.json"));
}

// The test services' keyring daemon, stopped (as a hung or suspended daemon is) for the
// life of the object and running again afterwards, whatever the test's outcome.
class StoppedKeyringDaemon {
public:
    explicit StoppedKeyringDaemon(pid_t pid)
        : m_pid(pid)
    {
        ::kill(m_pid, SIGSTOP);
    }
    ~StoppedKeyringDaemon() { goOn(); }
    void goOn()
    {
        if (std::exchange(m_stopped, false))
            ::kill(m_pid, SIGCONT);
    }

private:
    pid_t m_pid;
    bool m_stopped = true;
};

// The keyring daemon of this run's private test services; none elsewhere (a developer's own
// keyring is never stopped).
std::optional<pid_t> testServicesKeyringDaemon()
{
    if (qEnvironmentVariableIsEmpty("VELMO_SERVICES_DIR"))
        return std::nullopt;
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
    if (!pid.isValid() || pid.value() == 0)
        return std::nullopt;
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("gnome-keyring"))
        return std::nullopt;
    return pid_t(pid.value());
}

int readsAskedAgain()
{
    return int(CapturedLog::texts(QtCriticalMsg).filter(QStringLiteral("read again")).size());
}

} // namespace

#define SKIP_UNLESS_REQUIRED(why)                                                                                      \
    VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE(std::string("no secret store reachable (") + (why)                              \
                                       + "); run under dbus-run-session with gnome-keyring-daemon --unlock to include this test")

TEST(KeychainSessionStore, KeepsReplacesAndRemovesSecretsInTheRealSecretStore)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        SKIP_UNLESS_REQUIRED("DBUS_SESSION_BUS_ADDRESS is not set");

    // A service name of its own, so a developer's real session is never touched.
    KeychainSessionStore store(testService);
    const QString key = QStringLiteral("session-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray secret = R"({"access_token":"a","refresh_token":"r"})" + QByteArray(1, '\0') + "\xff";

    auto firstWrite = start([&](CancellationToken) { return store.write(key, secret); });
    if (!waitUntil([&] { return firstWrite.isFinished(); }))
        SKIP_UNLESS_REQUIRED("the secret service did not answer");
    if (const auto error = velmoErrorOf(firstWrite.outcome()))
        SKIP_UNLESS_REQUIRED(error->message().toStdString());

    const auto read = [&] { return finish(start([&](CancellationToken t) { return store.read(key, t); })).take(); };
    EXPECT_EQ(read(), secret);

    finish(start([&](CancellationToken) { return store.write(key, "replaced"); })).take();
    EXPECT_EQ(read(), QByteArray("replaced"));

    finish(start([&](CancellationToken) { return store.remove(key); })).take();
    EXPECT_EQ(read(), std::nullopt);
    // Removing what is not there is no error.
    EXPECT_TRUE(finish(start([&](CancellationToken) { return store.remove(key); })).isSuccess());
}

// The store, or the sign-in service and then the store, destroyed while secret store calls
// are open: every caller ends with a cancellation and nothing is touched afterwards (the
// ASan build checks for use after free and leaks).
TEST(KeychainSessionStore, DestroyedDuringACallCancelsItsCallers)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        SKIP_UNLESS_REQUIRED("DBUS_SESSION_BUS_ADDRESS is not set");
    const QString key = QStringLiteral("session-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        auto store = std::make_unique<KeychainSessionStore>(testService);
        QCoro::Task<void> writing = store->write(key, "secret"); // runs up to the secret store's answer
        auto writer = start([&writing](CancellationToken) { return std::move(writing); });
        auto reader = start([&](CancellationToken t) { return store->read(key, t); });
        runPostedWork();
        EXPECT_FALSE(writer.isFinished());
        EXPECT_FALSE(reader.isFinished());
        store.reset();
        EXPECT_TRUE(isCancellation(finish(writer).error()));
        EXPECT_TRUE(isCancellation(finish(reader).error()));
    }
    for (const bool storeGoesToo : {true, false}) {
        SCOPED_TRACE(storeGoesToo ? "the sign-in service and the store" : "the sign-in service alone");
        auto store = std::make_unique<KeychainSessionStore>(testService);
        RecordingUrlOpener opener;
        ManualClock clock;
        auto auth = std::make_unique<AuthManager>(AuthManager::Services{*store, opener, clock}, unreachableService());
        auto restore = start([&](CancellationToken t) { return auth->restoreSession(t); });
        auto signIn = start([&](CancellationToken t) { return auth->signInWithOAuth(OAuthProvider::google, {}, t); });
        runPostedWork();
        EXPECT_FALSE(restore.isFinished());
        EXPECT_FALSE(signIn.isFinished());
        auth.reset();
        if (storeGoesToo)
            store.reset();
        EXPECT_TRUE(isCancellation(finish(restore).error()));
        EXPECT_TRUE(isCancellation(finish(signIn).error()));
        EXPECT_TRUE(opener.opened().isEmpty());
    }
    // The abandoned jobs end once the secret store answered them: a call made after them
    // answers after them.
    KeychainSessionStore store(testService);
    EXPECT_TRUE(finish(start([&](CancellationToken) { return store.remove(key); })).isSuccess());
    settle();
}

// The keyring daemon stopped at start: its calls go unanswered, and once the store's bound
// (the bus's own timeout, on the clock) has passed, twice over, each read ends as no answer.
// The start stays loading meanwhile, asks again (waiting for the same call), and uses the
// stored session once the daemon runs again. The daemon is stopped only for a moment of
// real time: other tests may be waiting for it.
TEST(KeychainSessionStore, AStartOutlastsAKeyringThatStoppedAnswering)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        SKIP_UNLESS_REQUIRED("DBUS_SESSION_BUS_ADDRESS is not set");
    const std::optional<pid_t> daemon = testServicesKeyringDaemon();
    if (!daemon)
        SKIP_UNLESS_REQUIRED("no keyring daemon of the test services (scripts/test-services.sh) owns the Secret Service");
    // A service name of its own: no other test reads this session.
    const QString service = testService + QStringLiteral(".stopped-") + QUuid::createUuid().toString(QUuid::Id128);
    ManualClock clock;
    KeychainSessionStore store(service, clock);
    AuthSession stored;
    stored.accessToken = QStringLiteral("access");
    stored.refreshToken = QStringLiteral("refresh");
    stored.expiresAt = double(clock.now().toSecsSinceEpoch() + 3600);
    stored.userId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    ASSERT_TRUE(finish(start([&](CancellationToken) { return store.write("session", stored.toStorage()); })).isSuccess());

    CapturedLog log;
    RecordingUrlOpener opener;
    {
        AuthManager auth(AuthManager::Services{store, opener, clock}, unreachableService());
        StoppedKeyringDaemon stopped(*daemon);
        auto restore = start([&](CancellationToken t) { return auth.restoreSession(t); });
        settle();
        for (int timeouts = 1; timeouts <= 2; ++timeouts) {
            clock.advance(KeychainSessionStore::defaultAnswerTimeout);
            ASSERT_TRUE(waitUntil([&] { return readsAskedAgain() >= timeouts; }));
            EXPECT_FALSE(restore.isFinished());
            EXPECT_TRUE(auth.isLoading());
            EXPECT_FALSE(auth.isAuthenticated());
        }

        stopped.goOn();
        finish(restore).take();
        EXPECT_TRUE(auth.isAuthenticated()) << "the stored session is kept while the service cannot be reached";
        EXPECT_EQ(auth.currentUserId(), stored.userId);
    }
    EXPECT_TRUE(finish(start([&](CancellationToken) { return store.remove("session"); })).isSuccess());
    settle();
}

namespace {

// Set in the child process of the test below, which runs on the private bus.
constexpr char kOnBusWithoutSecretService[] = "VELMO_TEST_BUS_WITHOUT_SECRET_SERVICE";

// A session bus of its own, from a configuration that names no service folders: nothing on
// it owns the Secret Service, and nothing can be started to own it.
class BusWithoutSecretService {
public:
    BusWithoutSecretService()
    {
        QFile configuration(m_dir.filePath("bus.conf"));
        if (!configuration.open(QIODevice::WriteOnly))
            return;
        configuration.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                                .arg(m_dir.filePath("bus"))
                                .toUtf8());
        configuration.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile")});
        m_daemon.waitForStarted();
        waitUntil([&] { return QFile::exists(m_dir.filePath("bus")) || m_daemon.state() == QProcess::NotRunning; });
    }
    ~BusWithoutSecretService()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    bool isUp() const { return m_daemon.state() == QProcess::Running && QFile::exists(m_dir.filePath("bus")); }
    QString address() const { return QStringLiteral("unix:path=") + m_dir.filePath("bus"); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// What the child process checks, on the bus without a Secret Service.
void checkWithoutSecretService()
{
    KeychainSessionStore store(testService);
    const auto write = finish(start([&](CancellationToken) { return store.write("session", "secret"); }));
    const auto read = finish(start([&](CancellationToken t) { return store.read("session", t); }));
    for (const std::exception_ptr &failure : {write.error(), read.error()}) {
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const SessionStoreUnavailable &unavailable) {
            EXPECT_TRUE(unavailable.message().contains("no Secret Service")) << unavailable.message().toStdString();
        } catch (const VelmoError &other) {
            ADD_FAILURE() << "not reported as a desktop without a secret store: " << other.message().toStdString();
        }
    }

    // A start reads no stored session and ends signed out, without waiting, and the log
    // says why.
    CapturedLog log;
    RecordingUrlOpener opener;
    ManualClock clock;
    AuthManager auth(AuthManager::Services{store, opener, clock}, unreachableService());
    finish(start([&](CancellationToken t) { return auth.restoreSession(t); })).take();
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_FALSE(auth.isLoading());
    const QStringList why = CapturedLog::texts(QtCriticalMsg).filter("The stored session could not be read: ");
    ASSERT_FALSE(why.isEmpty());
    EXPECT_TRUE(why.front().contains("no Secret Service on the session bus")) << why.front().toStdString();
}

} // namespace

// A desktop without any keyring: every secret store call fails at once, as a desktop that
// has none, never as a store that may answer later. Qt's and the secret library's session
// bus are made once per process, so the checks run in a child process of this test
// program whose session bus is a private one.
TEST(KeychainSessionStore, WithoutASecretServiceEveryCallSaysThereIsNone)
{
    if (qEnvironmentVariableIsSet(kOnBusWithoutSecretService)) {
        checkWithoutSecretService();
        return;
    }
    BusWithoutSecretService bus;
    if (!bus.isUp())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("dbus-daemon could not start a private session bus");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QString::fromLatin1(kOnBusWithoutSecretService), QStringLiteral("1"));
    // The child runs this one test, whole, and reports nowhere but to its output.
    for (const char *runnerSetting : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(QString::fromLatin1(runnerSetting));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
