// Other running processes of the installed copy: found by the executable they run, asked
// to quit like any desktop application. ProcRunningCopies reads /proc and asks over the
// single-instance socket, or with SIGTERM when that copy does not listen there; tests use
// a model.
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

class RunningCopies {
public:
    virtual ~RunningCopies() = default;
    // A process other than this one running `executablePath`.
    virtual std::optional<qint64> find(const QString &executablePath) = 0;
    // The running instance of this user (it listens for later starts), whichever copy of
    // the program it runs: the package's, say.
    virtual std::optional<qint64> runningInstance() = 0;
    virtual void requestQuit(qint64 pid) = 0;
    virtual bool isRunning(qint64 pid) = 0;
};

class ProcRunningCopies final : public RunningCopies {
public:
    // `instanceSocket`: where the running instance listens (SingleInstance::socketPath).
    explicit ProcRunningCopies(QString instanceSocket);

    std::optional<qint64> find(const QString &executablePath) override;
    std::optional<qint64> runningInstance() override;
    void requestQuit(qint64 pid) override;
    bool isRunning(qint64 pid) override;

private:
    QString m_instanceSocket;
};

} // namespace Velmo
