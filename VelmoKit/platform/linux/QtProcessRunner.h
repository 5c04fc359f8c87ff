// Starts programs through QProcess, with argument lists only.
#pragma once

#include "platform/ProcessRunner.h"

namespace Velmo {

class QtProcessRunner final : public ProcessRunner {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

} // namespace Velmo
