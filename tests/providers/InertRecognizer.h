// A recogniser that does nothing, for tests of what chooses and seeds recognisers; it is
// never connected there.
#pragma once

#include "providers/ASRProvider.h"

namespace Velmo::Testing {

struct InertRecognizer : ASRProvider {
    QString name() const override { return QStringLiteral("inert"); }
    QCoro::Task<PartialTranscriptStream> connect(PartialTextCallback, CancellationToken) override
    {
        co_return PartialTranscriptStream::finished();
    }
    QCoro::Task<void> sendAudio(QByteArray, CancellationToken) override { co_return; }
    QCoro::Task<QString> stop(CancellationToken) override { co_return QString(); }
    QCoro::Task<void> disconnect() override { co_return; }
};

} // namespace Velmo::Testing
