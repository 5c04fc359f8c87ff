// The Rire Mode writer as the session driver holds it: the omni model that listens to one
// turn of speech and answers with the finished, polished text. The provider manager keeps
// one for the life of the application (QwenOmni by default); the driver connects it for a
// turn, feeds it audio, finishes the turn and resets it. Callers may call from any
// executor; failures are VelmoError, abandoned operations CancelledError.
#pragma once

#include "core/OutputLanguageOption.h"
#include "core/RealtimeSession.h"
#include "foundation/Cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace Velmo {

class Executor;

class OmniProvider {
public:
    virtual ~OmniProvider() = default;
    // "qwen-omni".
    virtual QString name() const = 0;
    // The socket grant, cached while it has more than 15 s left (the driver prefetches it).
    virtual QCoro::Task<RealtimeSessionResponse> realtimeSession(CancellationToken token) = 0;
    // Opens and sets up the connection of one turn with the session's instructions.
    virtual QCoro::Task<void> connect(QString instructions, CancellationToken token) = 0;
    // Sends one audio packet (16 kHz mono 16-bit PCM) while streaming.
    virtual QCoro::Task<void> feedAudio(QByteArray packet, CancellationToken token) = 0;
    // Commits the audio, asks for the response (in the option's language when it calls
    // for an override) and returns the finished text. Always ends with a reset.
    virtual QCoro::Task<QString> finishTurn(std::optional<OutputLanguageOption> languageOverride,
                                            CancellationToken token) = 0;
    // Closes the connection (1000) and clears the turn; never fails.
    virtual QCoro::Task<void> reset() = 0;
    // Where its operations run: a caller that only feeds it audio runs there too, so that
    // no packet's send waits for another thread to wake. Empty when there is no one place.
    virtual std::shared_ptr<Executor> executor() const { return {}; }
};

} // namespace Velmo
