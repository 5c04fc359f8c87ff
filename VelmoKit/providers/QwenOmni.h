// The Rire Mode writer: the client of the omni model ("qwen-omni-realtime-v1"), which
// listens to the user's speech over one WebSocket and answers with the finished, polished
// text. One instance lives as long as the application (the provider manager holds it);
// the session driver connects it for one turn, feeds it audio, finishes the turn and
// resets it. Every operation and every received event runs on its own serial executor.
#pragma once

#include "core/OutputLanguageOption.h"
#include "foundation/Waiter.h"
#include "providers/ConnectionGeneration.h"
#include "providers/OmniProvider.h"
#include "providers/QwenOmniEvents.h"
#include "providers/RealtimeClient.h"
#include "providers/RecognizerState.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace Velmo {

class QwenOmni final : public OmniProvider, public RealtimeClient<QwenOmni> {
public:
    static constexpr std::uint64_t messageTimeoutSeconds = 10;
    static constexpr std::uint64_t commitTimeoutSeconds = 5;
    static constexpr std::uint64_t inputTranscriptTimeoutSeconds = 2;
    static constexpr std::uint64_t responseTimeoutSeconds = 30;
    // 100 ms of 16 kHz mono 16-bit audio: less than this ends a turn with empty text.
    static constexpr qint64 minimumTurnAudioBytes = 3200;

    // create(sockets, fetchSession or backend, clock) comes from RealtimeClient.
    ~QwenOmni() override;

    // What this client asks the backend for: the omni model of Rire Mode.
    static RealtimeSessionRequest sessionRequest();

    // What callers see when the connection is lost.
    static QString disconnectedMessage() { return QStringLiteral("WebSocket disconnected"); }

    // OmniProvider; each operation runs on the client's executor.
    QString name() const override { return QStringLiteral("qwen-omni"); }
    QCoro::Task<RealtimeSessionResponse> realtimeSession(CancellationToken token) override;
    QCoro::Task<void> connect(QString instructions, CancellationToken token) override;
    QCoro::Task<void> feedAudio(QByteArray packet, CancellationToken token) override;
    QCoro::Task<QString> finishTurn(std::optional<OutputLanguageOption> languageOverride, CancellationToken token) override;
    QCoro::Task<void> reset() override;
    std::shared_ptr<Executor> executor() const override { return m_executor; }

private:
    friend RealtimeClient<QwenOmni>;
    QwenOmni(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock);

    // Everything below runs on m_executor.
    QCoro::Task<void> connectHere(QString instructions, CancellationToken token);
    QCoro::Task<void> feedAudioHere(QByteArray packet, CancellationToken token);
    QCoro::Task<QString> finishTurnHere(std::optional<OutputLanguageOption> languageOverride, CancellationToken token);
    QCoro::Task<void> sendCommitAndWait(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds,
                                        CancellationToken token);
    QCoro::Task<std::optional<QString>> waitForInputTranscript(std::uint64_t timeoutSeconds, CancellationToken token);
    QCoro::Task<QString> sendResponseCreateAndWait(std::shared_ptr<WebSocket> socket,
                                                   std::optional<OutputLanguageOption> languageOverride,
                                                   std::uint64_t timeoutSeconds, CancellationToken token);
    // The response request for this turn; records whether it carries an override.
    WebSocketMessage prepareResponseCreate(const std::optional<OutputLanguageOption> &languageOverride);
    void retryResponseCreate(const std::shared_ptr<WebSocket> &socket);
    // Sends a response request from a task of its own; its failure ends the turn unless
    // the turn has moved on (a reset, or for the retry a state other than stopping).
    void sendResponseCreateInBackground(const std::shared_ptr<WebSocket> &socket,
                                        std::optional<OutputLanguageOption> languageOverride, bool onlyWhileStopping);

    void resetHere();
    // Resets unless a reset or connect has moved past `generation` meanwhile: a late
    // failure of an earlier turn must not tear down a newer connection.
    void resetIfCurrent(qint64 generation);

    void armReceive(const std::shared_ptr<WebSocket> &socket);
    void handleReceive(std::exception_ptr error, const WebSocketMessage &message, const std::shared_ptr<WebSocket> &socket);
    void handleEvent(const QJsonObject &event, const std::shared_ptr<WebSocket> &socket);
    // A lost or unreadable connection: every waiter learns of it.
    void failConnection(std::exception_ptr error);

    // Each waiter is taken out of its field by whoever completes it first.
    void completeCommitWaiter(std::exception_ptr error);
    void resumeInputTranscriptWaiter(std::optional<QString> transcript);
    void completeTurn(std::exception_ptr error);

    RecognizerState m_state = RecognizerState::idle;
    std::shared_ptr<WebSocket> m_webSocketTask;
    ConnectionGeneration m_connectionGeneration;
    QString m_turnId = QStringLiteral("-");
    qint64 m_feedAudioChunkCount = 0;
    qint64 m_feedAudioByteCount = 0;
    OmniTurnState m_turn; // delta bytes, input transcript, result text, turn flags
    std::exception_ptr m_terminalError;
    std::optional<Waiter<void>> m_commitContinuation;
    std::optional<Waiter<std::optional<QString>>> m_inputTranscriptContinuation;
    std::optional<Waiter<QString>> m_finalContinuation;
    // Response requests being sent: while one is on its way, its own outcome (a time-out
    // that closes the socket, say) ends the turn, not the lost socket that follows from it.
    int m_responseSendsInFlight = 0;
};

} // namespace Velmo
