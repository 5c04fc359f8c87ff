// Other running processes of the installed copy: found by the executable they run, asked
// to quit like any desktop application. ProcRunningCopies reads /proc; tests use a model.
#pragma once

#include <QString>

#include <optional>

namespace Velmo {

class RunningCopies {
public:
    virtual ~RunningCopies() = default;
    // A process other than this one running `executablePath`.
    virtual std::optional<qint64> find(const QString &executablePath) = 0;
    virtual void requestQuit(qint64 pid) = 0;
    virtual bool isRunning(qint64 pid) = 0;
};

class ProcRunningCopies final : public RunningCopies {
public:
    std::optional<qint64> find(const QString &executablePath) override;
    void requestQuit(qint64 pid) override;
    bool isRunning(qint64 pid) override;
};

} // namespace Velmo
