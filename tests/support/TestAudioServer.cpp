/*
 * Runs the pactl command as a child process to load and unload null-sink modules and to list
 * server objects as JSON. Each call goes through one helper, which turns a timeout, an abnormal
 * exit or a nonzero exit code into no output. ScopedNullSink loads a sink when built and unloads
 * it when destroyed, but only if loading returned an index.
 */
#include "support/TestAudioServer.h"
#include "support/EventLoop.h"

#include "support/SpeechFixture.h"

#include <QJsonDocument>
#include <QProcess>

namespace Velmo::Testing {

namespace {

// Waits at most kHangGuardMs; any failure gives nullopt, so callers can tell failure apart from
// empty output.
std::optional<QByteArray> pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(kHangGuardMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

bool TestAudioServer::isRunning()
{
    return !micFifoPath().isEmpty() && !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

std::optional<int> TestAudioServer::addNullSink(const QString &name)
{
    const auto output = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + name});
    bool ok = false;
    // load-module prints the new module's index, for example "23\n", which trims to 23; output
    // that does not parse leaves ok false, so -1 is never returned.
    const int index = output ? output->trimmed().toInt(&ok) : -1;
    return ok ? std::optional(index) : std::nullopt;
}

bool TestAudioServer::removeModule(int index)
{
    return pactl({QStringLiteral("unload-module"), QString::number(index)}).has_value();
}

QJsonArray TestAudioServer::list(const QString &what)
{
    const auto output = pactl({QStringLiteral("--format=json"), QStringLiteral("list"), what});
    // Output that is not a JSON array also gives an empty array.
    return output ? QJsonDocument::fromJson(*output).array() : QJsonArray();
}

ScopedNullSink::ScopedNullSink(const QString &name)
    : m_module(TestAudioServer::addNullSink(name))
{
}

ScopedNullSink::~ScopedNullSink()
{
    if (m_module)
        TestAudioServer::removeModule(*m_module);
}

} // namespace Velmo::Testing
