#include "providers/DoubaoASR.h"

#include "foundation/VelmoError.h"
#include "core/WebSocketTimeouts.h"
#include "providers/DoubaoFrame.h"

#include <QUuid>

namespace Velmo {

namespace {

std::exception_ptr asrError(const QString &message)
{
    return std::make_exception_ptr(VelmoError::asrFailed(message));
}

WebSocketMessage binary(QByteArray frame)
{
    return WebSocketMessage::makeBinary(std::move(frame));
}

} // namespace

DoubaoASR::DoubaoASR(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock)
    : RealtimeASRClient(QStringLiteral("Velmo.DoubaoASR"), std::move(sockets), std::move(fetchSession), clock)
{
}

DoubaoASR::~DoubaoASR()
{
    if (m_webSocketTask)
        m_webSocketTask->close(WebSocketCloseCode::normalClosure);
}

RealtimeSessionRequest DoubaoASR::sessionRequest()
{
    return {QStringLiteral("classic_asr"), {QStringLiteral("doubao-binary-v1")}};
}

// --- Connect ---------------------------------------------------------------------------

QCoro::Task<PartialTranscriptStream> DoubaoASR::connectHere(PartialTextCallback onPartial, CancellationToken token)
{
    if (m_state != RecognizerState::idle)
        disconnectHere();
    const qint64 generation = m_connectionGeneration.raise();
    const RealtimeSessionResponse grant = co_await m_grants.resolve(token);
    m_connectionGeneration.throwIfStale(generation);

    m_fullTranscript.clear();
    m_currentSentence.clear();
    m_finalEventReceived = false;
    m_terminalError = nullptr;
    m_partialCallback = std::move(onPartial);
    m_state = RecognizerState::connecting;

    const QByteArray connectionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    const QUrl url = grant.validatedWebSocketURL(QStringLiteral("doubao"), QStringLiteral("/ws/asr/doubao"));
    auto socket = m_sockets->open({url, {{"X-Api-Connect-Id", connectionId}}, std::chrono::seconds(60)});
    m_webSocketTask = socket;

    // A failed handshake step disconnects, unless a disconnect or another connect has
    // already taken the client over while the step waited; that one must stay intact.
    std::exception_ptr failure;
    try {
        co_await sendHandshake(socket, token);
        co_await receiveHandshake(socket, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        disconnectIfCurrent(generation);
        std::rethrow_exception(failure);
    }
    m_connectionGeneration.throwIfStale(generation);

    m_state = RecognizerState::streaming;
    auto stream = openPartialTranscriptStream(socket);
    armReceive(socket);
    co_return stream;
}

QCoro::Task<void> DoubaoASR::sendHandshake(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    co_await sendWithTimeout(binary(DoubaoFrame::handshake()), socket, messageTimeoutSeconds,
                             QStringLiteral("Doubao ASR handshake send"), token, m_clock);
}

QCoro::Task<void> DoubaoASR::receiveHandshake(std::shared_ptr<WebSocket> socket, CancellationToken token)
{
    const WebSocketMessage reply = co_await receiveWithTimeout(socket, messageTimeoutSeconds,
                                                               QStringLiteral("Doubao ASR handshake"), token, m_clock);
    if (reply.isText())
        throw VelmoError::asrFailed(QStringLiteral("Unexpected handshake message format"));
    if (reply.data.size() < 4)
        throw VelmoError::asrFailed(QStringLiteral("Invalid Doubao handshake response"));
    const quint8 type = DoubaoFrame::messageType(reply.data);
    if (type == DoubaoFrame::fullServerResponse)
        co_return;
    if (type == DoubaoFrame::errorMessage) {
        handleErrorFrame(DoubaoFrame::readError(reply.data));
        throw VelmoError::asrFailed(QStringLiteral("Doubao ASR handshake failed"));
    }
    throw VelmoError::asrFailed(QStringLiteral("Unexpected handshake message type: 0x") + QString::number(type, 16));
}

PartialTranscriptStream DoubaoASR::openPartialTranscriptStream(const std::shared_ptr<WebSocket> &socket)
{
    auto [stream, continuation] = PartialTranscriptStream::make();
    m_streamContinuation = continuation;
    // A consumer that stops listening ends the utterance, if it is still this socket's.
    continuation.onTermination([weak = weak_from_this(), executor = std::weak_ptr(m_executor),
                                weakSocket = std::weak_ptr(socket)] {
        postTo(executor, [weak, weakSocket] {
            auto self = weak.lock();
            auto socket = weakSocket.lock();
            if (self && socket && self->m_webSocketTask == socket)
                self->disconnectHere();
        });
    });
    return stream;
}

// --- Audio -----------------------------------------------------------------------------

QCoro::Task<void> DoubaoASR::sendAudioHere(QByteArray packet, CancellationToken token)
{
    if (m_terminalError)
        std::rethrow_exception(m_terminalError);
    switch (m_state) {
    case RecognizerState::idle:
    case RecognizerState::stopping:
        co_return; // dropped: the utterance is over
    case RecognizerState::connecting:
        throw VelmoError::asrFailed(QStringLiteral("Doubao ASR is not ready for audio"));
    case RecognizerState::streaming:
        if (auto socket = m_webSocketTask)
            co_await sendAudioFrame(socket, std::move(packet), false, token);
        co_return;
    }
}

QCoro::Task<void> DoubaoASR::sendAudioFrame(std::shared_ptr<WebSocket> socket, QByteArray pcm, bool last,
                                            CancellationToken token)
{
    const QString label = last ? QStringLiteral("Doubao ASR final audio send") : QStringLiteral("Doubao ASR audio send");
    co_await sendWithTimeout(binary(DoubaoFrame::audio(pcm, last)), socket, messageTimeoutSeconds, label, token, m_clock);
}

// --- Receive loop ----------------------------------------------------------------------

void DoubaoASR::armReceive(const std::shared_ptr<WebSocket> &socket)
{
    // The completion arrives on the socket's thread and is carried onto the executor with
    // the socket it was armed on, so a replaced socket's completion can be recognised.
    socket->receive([weak = weak_from_this(), executor = std::weak_ptr(m_executor), weakSocket = std::weak_ptr(socket)](
                        std::exception_ptr error, WebSocketMessage message) {
        postTo(executor, [weak, weakSocket, error, message = std::move(message)] {
            auto self = weak.lock();
            auto socket = weakSocket.lock();
            if (self && socket)
                self->handleReceive(error, message, socket);
        });
    });
}

void DoubaoASR::handleReceive(std::exception_ptr error, const WebSocketMessage &message,
                              const std::shared_ptr<WebSocket> &socket)
{
    if (!m_webSocketTask || m_webSocketTask != socket)
        return; // a replaced socket
    if (error) {
        // A server that closes right after its last result has delivered the complete
        // transcript; only a connection lost before that is a failure.
        if (!m_finalEventReceived)
            finish(asrError(QStringLiteral("Doubao ASR WebSocket disconnected")));
        return;
    }
    handleServerFrame(message.isText() ? message.text.toUtf8() : message.data);
    if (m_state == RecognizerState::streaming || m_state == RecognizerState::stopping)
        armReceive(socket);
}

void DoubaoASR::handleServerFrame(const QByteArray &frame)
{
    const auto read = DoubaoFrame::read(frame);
    switch (read.kind) {
    case DoubaoFrame::ServerFrame::Kind::result:
        handleResultPayload(read.result);
        if (read.isLast)
            finish(nullptr);
        break;
    case DoubaoFrame::ServerFrame::Kind::lastOnly:
        finish(nullptr);
        break;
    case DoubaoFrame::ServerFrame::Kind::error:
        handleErrorFrame(read.errorText);
        break;
    case DoubaoFrame::ServerFrame::Kind::nothing:
        break;
    }
}

void DoubaoASR::handleErrorFrame(const QString &errorText)
{
    finish(asrError(errorText));
}

void DoubaoASR::handleResultPayload(const QJsonObject &payload)
{
    const auto text = DoubaoFrame::resultText(payload);
    if (!text)
        return;
    // Every result carries the whole transcript so far.
    m_fullTranscript = *text;
    m_currentSentence.clear();
    const QString published = transcript();
    if (m_partialCallback)
        m_partialCallback(published);
    m_streamContinuation.yield(published);
}

void DoubaoASR::finish(std::exception_ptr error)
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
    m_streamContinuation.finish();
}

// --- Stop and disconnect ---------------------------------------------------------------

QCoro::Task<QString> DoubaoASR::stopHere(CancellationToken token)
{
    std::exception_ptr failure;
    try {
        co_return co_await stopSteps(token);
    } catch (...) {
        failure = std::current_exception();
    }
    // A caller that gave up sees its cancellation, also when the socket its cancellation
    // closed has meanwhile failed the stop in another way.
    if (token.stop_requested())
        throw CancelledError();
    std::rethrow_exception(failure);
}

QCoro::Task<QString> DoubaoASR::stopSteps(CancellationToken token)
{
    const qint64 generation = m_connectionGeneration.current();
    if (m_terminalError) {
        const auto error = m_terminalError;
        disconnectHere();
        std::rethrow_exception(error);
    }
    if (m_state == RecognizerState::idle) {
        // Nothing is being recognised: the last utterance's text was already handed out.
        disconnectHere();
        co_return QString();
    }
    if (m_state == RecognizerState::stopping) {
        const QString text = transcript();
        disconnectHere();
        co_return text;
    }
    m_state = RecognizerState::stopping;

    std::exception_ptr failure;
    if (auto socket = m_webSocketTask) {
        try {
            co_await sendAudioFrame(socket, {}, true, token);
        } catch (...) {
            failure = std::current_exception();
        }
        // The connection was disconnected or replaced while the final frame was in flight.
        if (!m_connectionGeneration.isCurrent(generation))
            throw CancelledError();
        if (failure && m_finalEventReceived && !isCancellation(failure)) {
            // The last result came before the socket went away: the transcript is complete.
            const QString text = transcript();
            disconnectHere();
            co_return text;
        }
        if (failure) {
            disconnectHere();
            std::rethrow_exception(failure);
        }
    }
    if (m_terminalError) {
        const auto error = m_terminalError;
        disconnectHere();
        std::rethrow_exception(error);
    }

    try {
        co_await waitForFinalWithTimeout(finalizationTimeoutSeconds, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        disconnectIfCurrent(generation);
        std::rethrow_exception(failure);
    }
    const QString text = transcript();
    disconnectIfCurrent(generation);
    co_return text;
}

QCoro::Task<void> DoubaoASR::waitForFinalWithTimeout(std::uint64_t seconds, CancellationToken token)
{
    if (m_terminalError)
        std::rethrow_exception(m_terminalError);
    if (m_finalEventReceived)
        co_return;

    throwIfCancelled(token);
    const qint64 generation = m_connectionGeneration.current();
    const std::weak_ptr<DoubaoASR> weak = weak_from_this();
    auto timer = startTimeout(seconds, [weak, seconds] {
        if (auto self = weak.lock())
            self->finalizationTimedOut(seconds);
    });
    Waiter<void> finalEvent;
    m_finalContinuation = finalEvent;
    std::exception_ptr failure;
    {
        // The waiting caller gave up: the socket goes away (1001) and the wait ends with a
        // cancellation, unless the connection has been replaced meanwhile.
        OnCancel onCancel(token, [socket = m_webSocketTask, weak, executor = std::weak_ptr(m_executor), generation] {
            if (socket)
                socket->close(WebSocketCloseCode::goingAway);
            postTo(executor, [weak, generation] {
                auto self = weak.lock();
                if (self && self->m_connectionGeneration.isCurrent(generation))
                    self->finish(std::make_exception_ptr(CancelledError()));
            });
        });
        try {
            co_await finalEvent;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    timer.cancel();
    if (failure)
        std::rethrow_exception(failure);
}

void DoubaoASR::finalizationTimedOut(std::uint64_t seconds)
{
    if (m_webSocketTask)
        m_webSocketTask->close(WebSocketCloseCode::goingAway);
    finish(asrError(timeoutMessage(QStringLiteral("Doubao ASR finalization"), seconds)));
}

void DoubaoASR::disconnectHere()
{
    m_connectionGeneration.raise();
    auto socket = std::exchange(m_webSocketTask, nullptr);
    m_state = RecognizerState::idle;
    m_finalEventReceived = false;
    m_terminalError = nullptr;
    m_partialCallback = nullptr;
    m_streamContinuation.finish();
    m_streamContinuation = {};
    if (auto waiter = std::exchange(m_finalContinuation, std::nullopt))
        waiter->fail(CancelledError());
    if (socket)
        socket->close(WebSocketCloseCode::normalClosure);
}

void DoubaoASR::disconnectIfCurrent(qint64 generation)
{
    if (m_connectionGeneration.isCurrent(generation))
        disconnectHere();
}

QString DoubaoASR::transcript() const
{
    return (m_fullTranscript + m_currentSentence).trimmed();
}

} // namespace Velmo
