// A classic recogniser client (Doubao, Qwen) written once: the public operations, each run
// on the client's executor, and the life of one utterance's connection — the generation
// guard, the stop state machine and the wait for the final result. The concrete client
// keeps only its protocol, in the steps below, and befriends this base:
//   static QString label()                   "Doubao ASR" / "Qwen ASR", opening its texts
//   finalizationTimeoutSeconds               the wait for the final result after stop
//   WebSocketRequest socketRequest(grant)    the connection the grant allows (may throw)
//   Task<void> handshake(socket, token)      until audio may flow
//   Task<void> sendAudioPacket(socket, packet, token)
//   Task<void> sendEndOfAudio(socket, token) asks for the final result
//   void handleMessage(message)              one server message: publishPartial(),
//                                            finalResultArrived() or failUtterance()
//   void clearTranscript(); QString transcript() const   the utterance's text, trimmed
#pragma once

#include "core/WebSocketTimeouts.h"
#include "foundation/Waiter.h"
#include "providers/ASRProvider.h"
#include "providers/ConnectionGeneration.h"
#include "providers/RealtimeClient.h"
#include "providers/RecognizerState.h"
#include "providers/SessionSeedable.h"

#include <optional>

namespace Velmo {

template<class Client>
class RealtimeASRClient : public ASRProvider, public SessionSeedable, public RealtimeClient<Client> {
public:
    QCoro::Task<PartialTranscriptStream> connect(PartialTextCallback onPartial, CancellationToken token) override
    {
        return this->runHere(std::move(token), [onPartial](Client &client, CancellationToken inner) {
            return client.connectHere(onPartial, inner);
        });
    }
    QCoro::Task<void> sendAudio(QByteArray packet, CancellationToken token) override
    {
        return this->runHere(std::move(token), [packet](Client &client, CancellationToken inner) {
            return client.sendAudioHere(packet, inner);
        });
    }
    QCoro::Task<QString> stop(CancellationToken token) override
    {
        return this->runHere(std::move(token), [](Client &client, CancellationToken inner) { return client.stopHere(inner); });
    }
    QCoro::Task<void> disconnect() override
    {
        return this->runHere({}, [](Client &client, CancellationToken) -> QCoro::Task<void> {
            client.disconnectHere();
            co_return;
        });
    }
    QCoro::Task<void> seed(RealtimeSessionResponse session) override { return this->seedGrant(std::move(session)); }
    std::shared_ptr<Executor> executor() const override { return this->m_executor; }

    // The grant the next connect would use: cached while it has more than 15 s left.
    QCoro::Task<RealtimeSessionResponse> resolveSessionURL(CancellationToken token)
    {
        return this->resolveGrant(std::move(token));
    }

    // What callers see when the connection is lost before the final result.
    static QString disconnectedMessage() { return Client::label() + QStringLiteral(" WebSocket disconnected"); }

protected:
    using RealtimeClient<Client>::RealtimeClient;
    ~RealtimeASRClient() override
    {
        if (m_webSocketTask)
            m_webSocketTask->close(WebSocketCloseCode::normalClosure);
    }

    // For the client's handleMessage(), on the executor.
    void publishPartial(const QString &text)
    {
        if (m_partialCallback)
            m_partialCallback(text);
        m_streamContinuation.yield(text);
    }
    void finalResultArrived()
    {
        m_finalEventReceived = true;
        if (auto waiter = std::exchange(m_finalContinuation, std::nullopt))
            waiter->resume();
        m_streamContinuation.finish();
    }
    // Kept until the next stop or connect; sendAudio reports it meanwhile.
    void failUtterance(std::exception_ptr error)
    {
        m_terminalError = error;
        if (auto waiter = std::exchange(m_finalContinuation, std::nullopt))
            waiter->fail(error);
        m_streamContinuation.finish();
    }

private:
    Client &client() { return static_cast<Client &>(*this); }

    // Everything below runs on the executor.

    QCoro::Task<PartialTranscriptStream> connectHere(PartialTextCallback onPartial, CancellationToken token)
    {
        if (m_state != RecognizerState::idle)
            disconnectHere();
        const qint64 generation = m_connectionGeneration.raise();
        const RealtimeSessionResponse grant = co_await this->m_grants.resolve(token);
        m_connectionGeneration.throwIfStale(generation);

        client().clearTranscript();
        m_finalEventReceived = false;
        m_terminalError = nullptr;
        m_partialCallback = std::move(onPartial);
        m_state = RecognizerState::connecting;

        const auto socket = this->openSocket(client().socketRequest(grant));
        m_webSocketTask = socket;

        std::exception_ptr failure;
        try {
            co_await client().handshake(socket, token);
        } catch (...) {
            failure = std::current_exception();
        }
        // A disconnect or another connect overtook the handshake and owns the client now:
        // this connect was abandoned, whatever the closed socket made the handshake fail with.
        m_connectionGeneration.throwIfStale(generation);
        if (failure) {
            disconnectHere();
            std::rethrow_exception(failure);
        }

        m_state = RecognizerState::streaming;
        auto stream = openPartialTranscriptStream(socket);
        armReceive(socket);
        co_return stream;
    }

    PartialTranscriptStream openPartialTranscriptStream(const std::shared_ptr<WebSocket> &socket)
    {
        auto [stream, continuation] = PartialTranscriptStream::make();
        m_streamContinuation = continuation;
        // A consumer that stops listening ends the utterance, if it is still this socket's.
        continuation.onTermination([weak = this->weak_from_this(), executor = std::weak_ptr(this->m_executor),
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

    QCoro::Task<void> sendAudioHere(QByteArray packet, CancellationToken token)
    {
        if (m_terminalError)
            std::rethrow_exception(m_terminalError);
        switch (m_state) {
        case RecognizerState::idle:
        case RecognizerState::stopping:
            co_return; // dropped: the utterance is over
        case RecognizerState::connecting:
            throw VelmoError::asrFailed(Client::label() + QStringLiteral(" is not ready for audio"));
        case RecognizerState::streaming:
            if (auto socket = m_webSocketTask)
                co_await client().sendAudioPacket(socket, std::move(packet), token);
            co_return;
        }
    }

    // Receiving: one message at a time, re-armed while the utterance lasts. A completion is
    // carried onto the executor with the socket it was armed on, so that a replaced
    // socket's late completion is recognised and dropped.
    void armReceive(const std::shared_ptr<WebSocket> &socket)
    {
        socket->receive([weak = this->weak_from_this(), executor = std::weak_ptr(this->m_executor),
                         weakSocket = std::weak_ptr(socket)](std::exception_ptr error, WebSocketMessage message) {
            postTo(executor, [weak, weakSocket, error, message = std::move(message)] {
                auto self = weak.lock();
                auto socket = weakSocket.lock();
                if (self && socket)
                    self->handleReceive(error, message, socket);
            });
        });
    }

    void handleReceive(std::exception_ptr error, const WebSocketMessage &message, const std::shared_ptr<WebSocket> &socket)
    {
        if (!m_webSocketTask || m_webSocketTask != socket)
            return; // a replaced socket
        if (error) {
            // A server that closes right after its final result has delivered the complete
            // transcript; only a connection lost before that is a failure.
            if (!m_finalEventReceived)
                failUtterance(std::make_exception_ptr(VelmoError::asrFailed(disconnectedMessage())));
            return;
        }
        client().handleMessage(message);
        if (m_state == RecognizerState::streaming || m_state == RecognizerState::stopping)
            armReceive(socket);
    }

    QCoro::Task<QString> stopHere(CancellationToken token)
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

    QCoro::Task<QString> stopSteps(CancellationToken token)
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
            const QString text = client().transcript();
            disconnectHere();
            co_return text;
        }
        m_state = RecognizerState::stopping;

        if (const auto socket = m_webSocketTask) {
            std::exception_ptr failure;
            try {
                co_await client().sendEndOfAudio(socket, token);
            } catch (...) {
                failure = std::current_exception();
            }
            // The connection was disconnected or replaced while the request was in flight.
            m_connectionGeneration.throwIfStale(generation);
            // A server that has already sent its final result may close before the request
            // reaches it; the transcript is complete all the same.
            const bool answeredAlready = m_finalEventReceived && !isCancellation(failure);
            if (failure && !answeredAlready) {
                disconnectHere();
                std::rethrow_exception(failure);
            }
        }

        std::exception_ptr failure;
        try {
            co_await waitForFinalResult(token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            disconnectIfCurrent(generation);
            std::rethrow_exception(failure);
        }
        const QString text = client().transcript();
        disconnectIfCurrent(generation);
        co_return text;
    }

    // Ends with the final result, the utterance's failure, the finalization timeout or the
    // caller's cancellation.
    QCoro::Task<void> waitForFinalResult(CancellationToken token)
    {
        if (m_terminalError)
            std::rethrow_exception(m_terminalError);
        if (m_finalEventReceived)
            co_return;

        throwIfCancelled(token);
        const std::uint64_t seconds = Client::finalizationTimeoutSeconds;
        auto timer = this->startTimeout(seconds, [weak = this->weak_from_this(), seconds] {
            if (auto self = weak.lock())
                self->finalizationTimedOut(seconds);
        });
        Waiter<void> finalResult;
        m_finalContinuation = finalResult;
        std::exception_ptr failure;
        {
            // The caller gave up: the wait ends in a cancellation first, then the socket goes
            // away (1001). Ended first, the stop is back on the executor before the receive
            // failure the close causes, so that failure is never reported as a lost
            // connection; the stop then disconnects if the connection is still its own.
            OnCancel onCancel(token, [finalResult, socket = m_webSocketTask] {
                finalResult.fail(CancelledError());
                if (socket)
                    socket->close(WebSocketCloseCode::goingAway);
            });
            try {
                co_await finalResult;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        timer.cancel();
        if (failure)
            std::rethrow_exception(failure);
    }

    void finalizationTimedOut(std::uint64_t seconds)
    {
        if (m_webSocketTask)
            m_webSocketTask->close(WebSocketCloseCode::goingAway);
        failUtterance(std::make_exception_ptr(
            VelmoError::asrFailed(timeoutMessage(Client::label() + QStringLiteral(" finalization"), seconds))));
    }

    void disconnectHere()
    {
        m_connectionGeneration.raise();
        const auto socket = std::exchange(m_webSocketTask, nullptr);
        m_state = RecognizerState::idle;
        m_finalEventReceived = false;
        m_terminalError = nullptr;
        m_partialCallback = nullptr;
        std::exchange(m_streamContinuation, {}).finish();
        if (auto waiter = std::exchange(m_finalContinuation, std::nullopt))
            waiter->fail(CancelledError());
        if (socket)
            socket->close(WebSocketCloseCode::normalClosure);
    }

    // Disconnects unless a disconnect or connect has moved past `generation` meanwhile: a
    // late failure of an older operation must not tear down a newer connection.
    void disconnectIfCurrent(qint64 generation)
    {
        if (m_connectionGeneration.isCurrent(generation))
            disconnectHere();
    }

    // The utterance's connection, touched only on the executor.
    RecognizerState m_state = RecognizerState::idle;
    std::shared_ptr<WebSocket> m_webSocketTask;
    ConnectionGeneration m_connectionGeneration;
    PartialTextCallback m_partialCallback;
    PartialTranscriptContinuation m_streamContinuation;
    std::optional<Waiter<void>> m_finalContinuation;
    bool m_finalEventReceived = false;
    std::exception_ptr m_terminalError;
};

} // namespace Velmo
