#include "providers/QwenASR.h"

#include "foundation/VelmoError.h"
#include "core/WebSocketTimeouts.h"
#include "providers/RealtimeEventMessage.h"
#include "providers/RealtimeSessionHandshake.h"

namespace Velmo {

RealtimeSessionRequest QwenASR::sessionRequest()
{
    return {QStringLiteral("classic_asr"), QStringList{QStringLiteral("qwen-realtime-v1")}};
}

QwenASR::QwenASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock)
    : RealtimeASRClient(QStringLiteral("Velmo.QwenASR"), std::move(sockets), std::move(fetchSession), clock)
{
}

QwenASR::~QwenASR()
{
    if (m_webSocketTask)
        m_webSocketTask->close(WebSocketCloseCode::normalClosure);
}

// Connection.

QCoro::Task<PartialTranscriptStream> QwenASR::connectHere(PartialTextCallback onPartial, CancellationToken token)
{
    if (m_state != RecognizerState::idle)
        disconnectHere();
    const qint64 generation = m_connectionGeneration.raise();
    const RealtimeSessionResponse grant = co_await m_grants.resolve(token);
    m_connectionGeneration.throwIfStale(generation);

    m_transcript = {};
    m_finalEventReceived = false;
    m_terminalError = nullptr;
    m_partialCallback = std::move(onPartial);
    m_state = RecognizerState::connecting;

    WebSocketRequest request;
    request.url = grant.validatedWebSocketURL(QStringLiteral("qwen"), QStringLiteral("/ws/asr/qwen"));
    request.headers = {{"OpenAI-Beta", "realtime=v1"}};
    request.timeout = std::chrono::seconds(60);
    const auto socket = m_sockets->open(request);
    m_webSocketTask = socket;

    std::exception_ptr failure;
    try {
        co_await openRealtimeSession(socket, qwenSessionUpdateEvent(), QStringLiteral("Qwen ASR"), messageTimeoutSeconds,
                                     token, m_clock);
        // A disconnect or another connect overtook the handshake after its last read.
        m_connectionGeneration.throwIfStale(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        disconnectIfCurrent(generation);
        std::rethrow_exception(failure);
    }

    m_state = RecognizerState::streaming;
    armReceive(socket);

    auto [stream, continuation] = PartialTranscriptStream::make();
    m_streamContinuation = continuation;
    std::weak_ptr<QwenASR> weak = weak_from_this();
    std::weak_ptr<Executor> executor = m_executor;
    continuation.onTermination([weak, executor, socket] {
        postTo(executor, [weak, socket] {
            if (auto self = weak.lock(); self && self->m_webSocketTask == socket)
                self->disconnectHere();
        });
    });
    co_return stream;
}

QCoro::Task<void> QwenASR::sendEvent(std::shared_ptr<WebSocket> socket, QString type, CancellationToken token)
{
    co_await sendWithTimeout(realtimeEvent(type), socket, messageTimeoutSeconds, QStringLiteral("Qwen ASR event send"),
                             token, m_clock);
}

// Audio.

QCoro::Task<void> QwenASR::sendAudioHere(QByteArray packet, CancellationToken token)
{
    if (m_terminalError)
        std::rethrow_exception(m_terminalError);
    if (m_state == RecognizerState::connecting)
        throw VelmoError::asrFailed(QStringLiteral("Qwen ASR is not ready for audio"));
    if (m_state != RecognizerState::streaming || !m_webSocketTask)
        co_return; // idle or stopping: the packet is dropped
    co_await sendWithTimeout(audioAppendEvent(packet), m_webSocketTask, messageTimeoutSeconds,
                             QStringLiteral("Qwen ASR audio send"), token, m_clock);
}

// Stop.

QCoro::Task<QString> QwenASR::stopHere(CancellationToken token)
{
    const qint64 generation = m_connectionGeneration.current();
    if (m_terminalError) {
        const auto error = m_terminalError;
        disconnectHere();
        std::rethrow_exception(error);
    }
    if (m_state == RecognizerState::idle) {
        // Nothing is being recognised: the segments still held belong to an utterance
        // that has already been handed back.
        disconnectHere();
        co_return QString();
    }
    if (m_state == RecognizerState::stopping) {
        const QString text = m_transcript.finalText();
        disconnectHere();
        co_return text;
    }
    m_state = RecognizerState::stopping;

    std::exception_ptr failure;
    if (const auto socket = m_webSocketTask) {
        try {
            co_await sendEvent(socket, QStringLiteral("input_audio_buffer.commit"), token);
            co_await sendEvent(socket, QStringLiteral("session.finish"), token);
        } catch (...) {
            failure = std::current_exception();
        }
        // A server that has already finished the session may close before our events
        // reach it; the transcript is complete all the same.
        if (failure && m_finalEventReceived && m_connectionGeneration.isCurrent(generation))
            failure = nullptr;
    }
    if (!failure && m_terminalError)
        failure = m_terminalError;
    if (!failure) {
        try {
            co_await waitForFinalWithTimeout(finalizationTimeoutSeconds, token);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        disconnectIfCurrent(generation);
        std::rethrow_exception(failure);
    }
    const QString text = m_transcript.finalText();
    disconnectIfCurrent(generation);
    co_return text;
}

QCoro::Task<void> QwenASR::waitForFinalWithTimeout(std::uint64_t seconds, CancellationToken token)
{
    if (m_terminalError)
        std::rethrow_exception(m_terminalError);
    if (m_finalEventReceived)
        co_return;

    throwIfCancelled(token);
    std::weak_ptr<QwenASR> weak = weak_from_this();
    auto timer = startTimeout(seconds, [weak, seconds] {
        if (auto self = weak.lock())
            self->finalizationTimedOut(seconds);
    });
    Waiter<void> waiter;
    m_finalContinuation = waiter;
    std::exception_ptr failure;
    {
        std::weak_ptr<Executor> executor = m_executor;
        // The waiter fails first, so that the receive failure the close causes cannot
        // report the cancellation as a lost socket.
        OnCancel onCancel(token, [weak, executor, waiter, socket = m_webSocketTask] {
            waiter.fail(CancelledError());
            if (socket)
                socket->close(WebSocketCloseCode::goingAway);
            postTo(executor, [weak] {
                if (auto self = weak.lock())
                    self->finish(std::make_exception_ptr(CancelledError()));
            });
        });
        try {
            co_await waiter;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    timer.cancel();
    if (failure)
        std::rethrow_exception(failure);
}

void QwenASR::finalizationTimedOut(std::uint64_t seconds)
{
    if (m_webSocketTask)
        m_webSocketTask->close(WebSocketCloseCode::goingAway);
    const auto error =
        std::make_exception_ptr(VelmoError::asrFailed(timeoutMessage(QStringLiteral("Qwen ASR finalization"), seconds)));
    m_terminalError = error;
    finish(error);
}

// Receiving.

void QwenASR::armReceive(const std::shared_ptr<WebSocket> &socket)
{
    std::weak_ptr<QwenASR> weak = weak_from_this();
    std::weak_ptr<Executor> executor = m_executor;
    socket->receive([weak, executor, socket](std::exception_ptr error, WebSocketMessage message) {
        postTo(executor, [weak, socket, error, message = std::move(message)] {
            if (auto self = weak.lock())
                self->handleReceive(error, message, socket);
        });
    });
}

void QwenASR::handleReceive(std::exception_ptr error, const WebSocketMessage &message,
                            const std::shared_ptr<WebSocket> &socket)
{
    if (!m_webSocketTask || m_webSocketTask != socket)
        return; // a frame of an older connection
    if (error) {
        // After "session.finished" the server closing the socket is the normal end.
        if (m_finalEventReceived)
            return;
        const auto lost = std::make_exception_ptr(VelmoError::asrFailed(QStringLiteral("Qwen ASR WebSocket disconnected")));
        m_terminalError = lost;
        finish(lost);
        return;
    }
    QJsonObject event;
    try {
        event = parseRealtimeEventMessage(message);
    } catch (...) {
        m_terminalError = std::current_exception();
        finish(m_terminalError);
        return;
    }
    handleEvent(event);
    if (m_state == RecognizerState::streaming || m_state == RecognizerState::stopping)
        armReceive(socket);
}

void QwenASR::handleEvent(const QJsonObject &event)
{
    const auto effect = applyQwenStreamEvent(m_transcript, event);
    switch (effect.kind) {
    case QwenStreamEventEffect::Kind::failed: {
        const auto error = std::make_exception_ptr(VelmoError::asrFailed(effect.errorMessage));
        m_terminalError = error;
        finish(error);
        break;
    }
    case QwenStreamEventEffect::Kind::finished:
        finish(nullptr);
        break;
    case QwenStreamEventEffect::Kind::none:
        break;
    }
}

void QwenASR::finish(std::exception_ptr error)
{
    auto waiter = std::exchange(m_finalContinuation, std::nullopt);
    if (error) {
        m_terminalError = error;
        if (waiter)
            waiter->fail(error);
    } else {
        m_finalEventReceived = true;
        if (waiter)
            waiter->resume();
    }
    if (m_streamContinuation.isValid())
        m_streamContinuation.finish();
}

// Disconnect.

void QwenASR::disconnectHere()
{
    m_connectionGeneration.raise();
    const auto socket = std::exchange(m_webSocketTask, nullptr);
    m_state = RecognizerState::idle;
    m_finalEventReceived = false;
    m_terminalError = nullptr;
    m_partialCallback = nullptr;
    m_transcript.currentPartial.clear();
    if (auto stream = std::exchange(m_streamContinuation, {}); stream.isValid())
        stream.finish();
    if (auto waiter = std::exchange(m_finalContinuation, std::nullopt))
        waiter->fail(CancelledError());
    if (socket)
        socket->close(WebSocketCloseCode::normalClosure);
}

void QwenASR::disconnectIfCurrent(qint64 generation)
{
    if (m_connectionGeneration.isCurrent(generation))
        disconnectHere();
}

} // namespace Velmo
