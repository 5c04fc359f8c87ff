// Starting other programs: always a program and an argument list, never a command line
// built from text. The installer opens the installed copy and leaves a clean-up behind
// with it. QtProcessRunner is the real one; RecordingProcessRunner only writes down what
// it was asked to start, for tests.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Velmo {

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts `program` on its own, not waited for; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

class RecordingProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool operator==(const Call &) const = default;
    };
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        calls.append({program, arguments});
        return startSucceeds;
    }
    QList<Call> calls;
    bool startSucceeds = true;
};

} // namespace Velmo
