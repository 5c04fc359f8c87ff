#include "support/OrcaSpeech.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmo::Testing {

namespace {

// Orca's debug lines: the program whose event it handles, and each utterance it speaks.
const QRegularExpression handlesEventOf(QStringLiteral(R"(EVENT MANAGER: Getting script for \[application \| (.*)\])"));
const QRegularExpression speaks(QStringLiteral(R"(SPEECH OUTPUT: '(.*)'(\{.*\})?$)"));

} // namespace

struct OrcaSpeech::Shared {
    QTemporaryDir prefs;
    QProcess orca;
    int master = -1;
    int follower = -1;
    std::thread reader;
    std::mutex mutex;
    // Each utterance with the program Orca spoke it for ("" before any program's event).
    std::vector<std::pair<QString, QString>> spoken;
    std::optional<QString> missing;
    // Orca's whole debug output goes there too when VELMO_ORCA_LOG names a file.
    QString rawLog = qEnvironmentVariable("VELMO_ORCA_LOG");

    void read()
    {
        QByteArray pending;
        QString program;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                return;
            pending.append(buffer, got);
            if (!rawLog.isEmpty()) {
                QFile raw(rawLog);
                if (raw.open(QIODevice::Append))
                    raw.write(buffer, got);
            }
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                if (const auto event = handlesEventOf.match(line); event.hasMatch()) {
                    program = event.captured(1);
                } else if (const auto utterance = speaks.match(line); utterance.hasMatch()) {
                    std::lock_guard lock(mutex);
                    spoken.emplace_back(program, utterance.captured(1));
                }
            }
        }
    }

    QStringList spokenSince(std::size_t first)
    {
        std::lock_guard lock(mutex);
        QStringList lines;
        const QString ours = QCoreApplication::applicationName();
        for (std::size_t i = first; i < spoken.size(); ++i) {
            if (spoken[i].first == ours)
                lines << spoken[i].second;
        }
        return lines;
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return spoken.size();
    }
};

OrcaSpeech::OrcaSpeech()
    : m_shared(std::make_unique<Shared>())
{
    Shared &s = *m_shared;
    if (QStandardPaths::findExecutable(QStringLiteral("orca")).isEmpty()) {
        s.missing = QStringLiteral("orca is not installed");
        return;
    }
    // Orca writes its debug output line by line only to a terminal.
    s.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0 || ::grantpt(s.master) != 0 || ::unlockpt(s.master) != 0) {
        s.missing = QStringLiteral("no pseudo-terminal for Orca's output");
        return;
    }
    const QString follower = QString::fromLocal8Bit(::ptsname(s.master));
    s.follower = ::open(::ptsname(s.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (s.follower >= 0 && ::tcgetattr(s.follower, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(s.follower, TCSANOW, &raw);
    }
    s.reader = std::thread([&s] { s.read(); });

    const QStringList orcaArguments{QStringLiteral("--disable"), QStringLiteral("braille"),
                                    QStringLiteral("--user-prefs"), s.prefs.path(),
                                    QStringLiteral("--debug-file"), follower};
    // Orca refuses to start beside another Orca of the same user (the developer's own, on
    // their desktop): in a process namespace of its own it sees none. Without the right to
    // make one, it runs as it is.
    QProcess namespaceCheck;
    namespaceCheck.start(QStringLiteral("unshare"), {"--pid", "--fork", "--mount-proc", "--kill-child", "true"});
    const bool ownNamespace = namespaceCheck.waitForFinished(10000) && namespaceCheck.exitStatus() == QProcess::NormalExit
                              && namespaceCheck.exitCode() == 0;
    s.orca.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Orca's own words (roles, "Screen reader on") in English whatever the developer's
    // language, as the views' words are in the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    s.orca.setProcessEnvironment(environment);
    // Orca goes with the test program however that ends, a timeout's kill or a crash too:
    // left running, it would speak the next test's windows beside that test's own Orca. In
    // its namespace it goes with `unshare`, whose child it is.
    const pid_t testProgram = ::getpid();
    s.orca.setChildProcessModifier([testProgram] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != testProgram)
            ::_exit(127);
    });
    if (ownNamespace)
        s.orca.start(QStringLiteral("unshare"),
                     QStringList{"--pid", "--fork", "--mount-proc", "--kill-child", "orca"} + orcaArguments);
    else
        s.orca.start(QStringLiteral("orca"), orcaArguments);
    if (!s.orca.waitForStarted(10000)) {
        s.missing = QStringLiteral("Orca did not start");
        return;
    }
    const bool ready = waitUntil([&] {
        std::lock_guard lock(s.mutex);
        for (const auto &[program, words] : s.spoken) {
            if (words.startsWith(QLatin1String("Screen reader on")))
                return true;
        }
        return s.orca.state() == QProcess::NotRunning;
    });
    if (!ready || s.orca.state() == QProcess::NotRunning)
        s.missing = QStringLiteral("Orca did not say it was on");
}

OrcaSpeech::~OrcaSpeech()
{
    Shared &s = *m_shared;
    // Killed at once: asked to end, Orca did not within 10 s, and a test's Orca has nothing
    // to put away (its speech server goes with its namespace).
    if (s.orca.state() != QProcess::NotRunning) {
        s.orca.kill();
        s.orca.waitForFinished(10000);
    }
    if (s.follower >= 0)
        ::close(s.follower);
    if (s.reader.joinable()) {
        // With every writer gone the terminal reads as ended.
        s.reader.join();
    }
    if (s.master >= 0)
        ::close(s.master);
}

std::optional<QString> OrcaSpeech::missing() const { return m_shared->missing; }

QStringList OrcaSpeech::spokenDuring(const std::function<void()> &make, const QStringList &expected)
{
    const std::size_t first = m_shared->count();
    make();
    QStringList spoken;
    waitUntil([&] {
        spoken = m_shared->spokenSince(first);
        qsizetype from = 0;
        for (const QString &words : expected) {
            const qsizetype at = spoken.indexOf(QRegularExpression(".*" + QRegularExpression::escape(words) + ".*"), from);
            if (at < 0)
                return false;
            from = at;
        }
        return true;
    });
    return spoken;
}

int timesSaid(const QStringList &spoken, const QString &words)
{
    int times = 0;
    for (const QString &line : spoken)
        times += int(line.count(words));
    return times;
}

void expectSpokenOnce(OrcaSpeech &orca, const std::vector<SpokenOnce> &transitions)
{
    for (const SpokenOnce &t : transitions) {
        SCOPED_TRACE(t.transition);
        const QStringList spoken = orca.spokenDuring(t.make, t.said);
        for (const QString &words : t.said)
            EXPECT_EQ(timesSaid(spoken, words), 1) << words.toStdString() << " in: " << spoken.join(" | ").toStdString();
        for (const QString &words : t.unsaid)
            EXPECT_EQ(timesSaid(spoken, words), 0) << words.toStdString() << " in: " << spoken.join(" | ").toStdString();
    }
}

} // namespace Velmo::Testing
