/*
 * Runs the external AT-SPI probe program against this process's pid (or m_pid when set) and turns
 * its exit status, stdout and stderr into a Result. The public methods mostly pick a probe command
 * and a Repeat mode for run(). In Repeat::once the callback runs one time. In Repeat::untilHeard
 * it runs again until the probe prints "heard". In Repeat::untilInputEnds the probe's stdin is
 * closed so it stops. Callbacks run only after the probe prints "listening". Every wait goes
 * through waitUntil, so this process keeps answering the probe's accessibility calls.
 */
#include "support/AccessibilityProbe.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QProcess>

namespace Velmo::Testing {

namespace {

// Waits for the probe to end and takes its exit status; false, with the probe ended, when
// it hangs. Its calls come back to this process: the wait keeps answering them.
bool finished(QProcess &probe, bool started, AccessibilityProbe::Result &result)
{
    // A probe that never started is handled the same way as one that outlived kHangGuardMs: it is
    // killed, reaped for up to a second, and reported in errors.
    if (!started || !waitUntil([&probe] { return probe.state() == QProcess::NotRunning; }, kHangGuardMs)) {
        probe.kill();
        probe.waitForFinished(1000);
        result.errors = QStringLiteral("the probe did not finish");
        return false;
    }
    // A crash gives status -1; a normal exit gives its exit code.
    result.status = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    return true;
}

} // namespace

AccessibilityProbe::Result AccessibilityProbe::run(const QStringList &arguments, const std::function<void()> &meanwhile)
{
    // Repeat::once: meanwhile runs at most once, right after "listening".
    return run(arguments, meanwhile, Repeat::once);
}

AccessibilityProbe::Result AccessibilityProbe::run(const QStringList &arguments, const std::function<void()> &meanwhile,
                                                   Repeat repeat)
{
    QProcess probe;
    probe.start(QStringLiteral(VELMO_ATSPI_PROBE),
                QStringList{QString::number(pid())} + arguments);
    Result result;
    QByteArray output;
    const QByteArray listening("listening\n");
    const QByteArray heard("heard\n");
    const auto ended = [&probe] { return probe.state() == QProcess::NotRunning; };
    // Asked once: a probe that has already finished is no longer "started".
    const bool started = probe.waitForStarted(5000);
    // The callback runs only if "listening" leads the output. If the probe ends first, the
    // callback is skipped and the probe's output is returned as is.
    if (meanwhile && started
        && waitUntil([&] {
               output += probe.readAllStandardOutput();
               return output.startsWith(listening) || ended();
           }, kHangGuardMs)
        && output.startsWith(listening)) {
        // The marker is dropped, so the returned output holds only the probe's answer.
        output.remove(0, listening.size());
        meanwhile();
        // Each pass reads what the probe said before it moves the focus again.
        while (repeat == Repeat::untilHeard && !ended() && !output.startsWith(heard)
               && !waitUntil([&] {
                      output += probe.readAllStandardOutput();
                      return output.startsWith(heard) || ended();
                  }, 250)) {
            // Each 250 ms without "heard" runs meanwhile again, e.g. moving the focus once more.
            // The loop stops when "heard" arrives or the probe ends.
            meanwhile();
        }
    }
    // The counting probe listens until its input ends.
    if (repeat == Repeat::untilInputEnds)
        probe.closeWriteChannel();
    // On failure the result carries only the error text, and no output.
    if (!finished(probe, started, result))
        return result;
    // The probe may have said it heard after the last look above.
    output += probe.readAllStandardOutput();
    // The "heard" marker is removed only in untilHeard mode. Other modes return the output
    // unchanged.
    if (repeat == Repeat::untilHeard && output.startsWith(heard))
        output.remove(0, heard.size());
    result.output = QString::fromUtf8(output);
    result.errors = QString::fromUtf8(probe.readAllStandardError());
    return result;
}

// A failed probe becomes a one-line list, so a test expecting no entries fails and shows why.
QStringList AccessibilityProbe::unnamedObjects()
{
    const Result result = run({QStringLiteral("unnamed")});
    if (!result.ok())
        return {QStringLiteral("(probe failed: %1)").arg(result.errors.trimmed())};
    return result.output.split('\n', Qt::SkipEmptyParts);
}

QString AccessibilityProbe::tree()
{
    return run({QStringLiteral("tree")}).output;
}

AccessibilityProbe::Result AccessibilityProbe::act(const QString &name, const QString &action)
{
    return run({QStringLiteral("do"), name, action});
}

AccessibilityProbe::Result AccessibilityProbe::setText(const QString &name, const QString &text)
{
    return run({QStringLiteral("settext"), name, text});
}

AccessibilityProbe::Result AccessibilityProbe::states(const QString &name)
{
    return run({QStringLiteral("states"), name});
}

AccessibilityProbe::Result AccessibilityProbe::describe(const QString &name)
{
    return run({QStringLiteral("describe"), name});
}

std::optional<QRect> AccessibilityProbe::placeOf(const QString &name)
{
    const Result result = run({QStringLiteral("place"), name});
    // Output such as "10 20 300 40" becomes QRect(10, 20, 300, 40). Any other count of numbers, or
    // a failed run, gives nullopt.
    const QStringList numbers = result.output.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!result.ok() || numbers.size() != 4)
        return std::nullopt;
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

std::optional<QRect> AccessibilityProbe::placeOfTheFocus()
{
    // "--focused" is passed where a name would go.
    return placeOf(QStringLiteral("--focused"));
}

QStringList AccessibilityProbe::unnamedInMenu(const std::function<void()> &moveFocus)
{
    const Result result = run({QStringLiteral("menu"), QStringLiteral("unnamed")}, moveFocus, Repeat::untilHeard);
    if (!result.ok())
        return {QStringLiteral("(probe failed: %1)").arg(result.errors.trimmed())};
    return result.output.split('\n', Qt::SkipEmptyParts);
}

AccessibilityProbe::Result AccessibilityProbe::actInMenu(const QString &name, const QString &action,
                                                         const std::function<void()> &moveFocus)
{
    return run({QStringLiteral("menu"), QStringLiteral("do"), name, action}, moveFocus, Repeat::untilHeard);
}

AccessibilityProbe::Result AccessibilityProbe::nextAlert(const std::function<void()> &raise)
{
    return run({QStringLiteral("alert")}, raise, Repeat::untilHeard);
}

QStringList AccessibilityProbe::alertsDuring(const std::function<void()> &meanwhile)
{
    const Result result = run({QStringLiteral("alerts")}, meanwhile, Repeat::untilInputEnds);
    if (!result.ok())
        return {QStringLiteral("(probe failed: %1)").arg(result.errors.trimmed())};
    return result.output.split('\n', Qt::SkipEmptyParts);
}

QStringList AccessibilityProbe::heardDuring(const std::function<void()> &meanwhile)
{
    const Result result = run({QStringLiteral("heard")}, meanwhile, Repeat::untilInputEnds);
    if (!result.ok())
        return {QStringLiteral("(probe failed: %1)").arg(result.errors.trimmed())};
    return result.output.split('\n', Qt::SkipEmptyParts);
}

AccessibilityProbe::Result AccessibilityProbe::eventsDuring(const std::function<void()> &meanwhile)
{
    return run({QStringLiteral("events")}, meanwhile, Repeat::untilInputEnds);
}

// Here the probe speaks line by line. The callback gets nextLine and catchUp to read it as it
// goes, instead of all output at the end.
AccessibilityProbe::Result AccessibilityProbe::followFocus(const std::function<void(const FocusHeard &)> &meanwhile)
{
    QProcess probe;
    probe.start(QStringLiteral(VELMO_ATSPI_PROBE),
                {QString::number(pid()), QStringLiteral("focus")});
    Result result;
    const auto ended = [&probe] { return probe.state() == QProcess::NotRunning; };
    const bool started = probe.waitForStarted(5000);
    // The probe's calls come back to this process: the waits keep answering them.
    const auto nextLine = [&](int waitMs) {
        QString line;
        waitUntil([&] {
            if (probe.canReadLine())
                line = QString::fromUtf8(probe.readLine()).chopped(1);
            // A null line means nothing came before the wait or the probe ended. An empty line
            // still counts as a line.
            return !line.isNull() || ended();
        }, waitMs);
        return line;
    };
    const auto catchUp = [&] {
        // A newline asks the probe to sync. Lines up to "synced" are what it heard before, and a
        // timeout ends the list early.
        probe.write("\n");
        QStringList heard;
        for (QString line = nextLine(kHangGuardMs); !line.isNull() && line != QLatin1String("synced");
             line = nextLine(kHangGuardMs))
            heard << line;
        return heard;
    };
    if (started && nextLine(kHangGuardMs) == QLatin1String("listening"))
        meanwhile({nextLine, catchUp});
    // Closing stdin tells the probe to finish, whether or not the callback ran.
    probe.closeWriteChannel();
    if (!finished(probe, started, result))
        return result;
    result.output = QString::fromUtf8(probe.readAllStandardOutput());
    result.errors = QString::fromUtf8(probe.readAllStandardError());
    return result;
}

qint64 AccessibilityProbe::pid() const
{
    return m_pid.value_or(QCoreApplication::applicationPid());
}

bool AccessibilityProbe::waitUntilOnBus()
{
    // Up to 50 tries, 100 ms apart. The probe exiting with status 3 means retry; any other status
    // returns true.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (run({QStringLiteral("unnamed")}).status != 3)
            return true;
        // A condition that is never true turns waitUntil into a 100 ms pause that keeps the event
        // loop running.
        waitUntil([] { return false; }, 100);
    }
    return false;
}

} // namespace Velmo::Testing
