/*
 * Runs one realtime omni session over a WebSocket. connect resolves a session grant, opens the
 * socket, sends the session settings and starts the receive loop. feedAudio streams audio append
 * events, and finishTurn commits the buffer, waits briefly for the input transcript and then
 * requests a response whose text it returns. The public entry points pass their work to runHere,
 * and each received event goes through applyOmniEvent, whose returned effect completes or fails
 * whichever of the three stored waiters is pending. A connection generation, raised by each
 * connect and reset, lets later tasks and checks tell that their turn is gone.
 */
#include "providers/QwenOmni.h"

#include "core/WebSocketTimeouts.h"
#include "foundation/VelmoError.h"
#include "providers/OmniLanguageOverride.h"
#include "providers/RealtimeEventMessage.h"
#include "providers/RealtimeSessionHandshake.h"

#include <QUuid>

namespace Velmo {

namespace {

// Wraps an ASR failure in an exception_ptr, the form the waiter completers take, for the time-out
// and disconnect paths.
std::exception_ptr asrFailure(const QString &message)
{
    return std::make_exception_ptr(VelmoError::asrFailed(message));
}

} // namespace

RealtimeSessionRequest QwenOmni::sessionRequest()
{
    return {QStringLiteral("dira_mode"), QStringList{QStringLiteral("qwen-omni-realtime-v1")}};
}

QwenOmni::QwenOmni(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch fetchSession, Clock &clock)
    : RealtimeClient(QStringLiteral("Velmo.QwenOmni"), std::move(sockets), std::move(fetchSession), clock)
{
}

QwenOmni::~QwenOmni()
{
    // Closes any socket still held, so the server sees a normal closure when the client is
    // destroyed.
    if (m_webSocketTask)
        m_webSocketTask->close(WebSocketCloseCode::normalClosure);
}

// Public operations: each runs on the client's executor (see RealtimeClient::runHere).

QCoro::Task<RealtimeSessionResponse> QwenOmni::realtimeSession(CancellationToken token)
{
    return resolveGrant(std::move(token));
}

QCoro::Task<void> QwenOmni::connect(QString instructions, CancellationToken token)
{
    // instructions is captured by value, so the lambda that runs later on the executor does not
    // refer to the caller's argument.
    return runHere(std::move(token), [instructions](QwenOmni &client, CancellationToken inner) {
        return client.connectHere(instructions, inner);
    });
}

QCoro::Task<void> QwenOmni::feedAudio(QByteArray packet, CancellationToken token)
{
    return runHere(std::move(token), [packet](QwenOmni &client, CancellationToken inner) {
        return client.feedAudioHere(packet, inner);
    });
}

QCoro::Task<QString> QwenOmni::finishTurn(std::optional<OutputLanguageOption> languageOverride, CancellationToken token)
{
    return runHere(std::move(token), [languageOverride](QwenOmni &client, CancellationToken inner) {
        return client.finishTurnHere(languageOverride, inner);
    });
}

QCoro::Task<void> QwenOmni::reset()
{
    // Reset takes no token from the caller, so it runs with a default-constructed one.
    return runHere({}, [](QwenOmni &client, CancellationToken) -> QCoro::Task<void> {
        client.resetHere();
        co_return;
    });
}

// Connection.

QCoro::Task<void> QwenOmni::connectHere(QString instructions, CancellationToken token)
{
    // A connect on a client still busy with an earlier turn first tears that turn down: its
    // waiters end with cancellation and its socket is closed.
    if (m_state != RecognizerState::idle)
        resetHere();
    // A reset or a newer connect during the grant lookup or the handshake raises the generation
    // again, so this connect throws instead of installing its socket.
    const qint64 generation = m_connectionGeneration.raise();
    // A short tag for the turn: the first eight characters of a fresh upper-case UUID.
    m_turnId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const RealtimeSessionResponse grant = co_await m_grants.resolve(token);
    m_connectionGeneration.throwIfStale(generation);

    // Turn fields are cleared only after the grant arrives, so a connect that turns out stale
    // never touches the fields of the connect that overtook it.
    m_turn = {};
    m_terminalError = nullptr;
    m_feedAudioChunkCount = 0;
    m_feedAudioByteCount = 0;
    // While connecting, feedAudio throws instead of dropping audio without a word.
    m_state = RecognizerState::connecting;

    WebSocketRequest request;
    request.url = grant.validatedWebSocketURL(QStringLiteral("qwen"), QStringLiteral("/ws/omni"));
    request.timeout = std::chrono::seconds(60);
    const auto socket = openSocket(request);
    // The socket is stored before the handshake, so a reset during the handshake finds this socket
    // and closes it.
    m_webSocketTask = socket;

    std::exception_ptr failure;
    // The failure is held rather than thrown at once, so the staleness check below can take
    // precedence over it.
    try {
        co_await openRealtimeSession(socket, omniSessionUpdateEvent(instructions), QStringLiteral("Qwen Omni"),
                                     messageTimeoutSeconds, token, m_clock);
    } catch (...) {
        failure = std::current_exception();
    }
    // A reset or another connect overtook the set-up and owns the client now: this connect
    // was abandoned, whatever the closed socket made the set-up fail with.
    m_connectionGeneration.throwIfStale(generation);
    if (failure) {
        // A failed handshake on the current generation leaves the client idle with its socket
        // closed before the caller sees the error.
        resetHere();
        std::rethrow_exception(failure);
    }
    m_state = RecognizerState::streaming;
    // Receiving starts only after the handshake is done, and handleReceive re-arms it after each
    // message.
    armReceive(socket);
}

// Audio.

QCoro::Task<void> QwenOmni::feedAudioHere(QByteArray packet, CancellationToken token)
{
    // Once the connection has failed, every later packet rethrows that same error until finishTurn
    // or reset clears it.
    if (m_terminalError)
        std::rethrow_exception(m_terminalError);
    if (m_state == RecognizerState::connecting)
        throw VelmoError::asrFailed(QStringLiteral("Qwen Omni is not ready for audio"));
    const auto socket = m_webSocketTask;
    if (m_state != RecognizerState::streaming || !socket)
        co_return; // idle or stopping: nothing is sent
    // finishTurn checks this byte count against the minimum: two 1600-byte packets reach exactly
    // 3200 and pass.
    ++m_feedAudioChunkCount;
    m_feedAudioByteCount += packet.size();
    co_await sendWithTimeout(audioAppendEvent(packet), socket, messageTimeoutSeconds,
                             QStringLiteral("Qwen Omni audio send"), token, m_clock);
}

// The end of a turn.

QCoro::Task<QString> QwenOmni::finishTurnHere(std::optional<OutputLanguageOption> languageOverride,
                                              CancellationToken token)
{
    // A stored connection error ends the turn, and the client is reset first, so the caller gets
    // the error with the client already idle.
    if (m_terminalError) {
        const auto error = m_terminalError;
        resetHere();
        std::rethrow_exception(error);
    }
    // Without an active stream, the text gathered so far is returned and the client reset. A
    // finishTurn that arrives while another is still awaiting sees stopping here, and its reset
    // cancels the first one's waiters.
    if (m_state == RecognizerState::idle || m_state == RecognizerState::stopping) {
        const QString left = m_turn.resultText;
        resetHere();
        co_return left;
    }
    // Setting stopping stops feedAudio from sending and lets response.done complete the turn. The
    // two flags are cleared so the override fallback can be tried once in this turn.
    m_state = RecognizerState::stopping;
    m_turn.currentTurnHadResponseProgress = false;
    m_turn.fallbackAttempted = false;
    // The generation is read, not raised: finishTurn keeps the connection's generation and only
    // checks whether a reset or connect has moved past it.
    const qint64 generation = m_connectionGeneration.current();

    const auto socket = m_webSocketTask;
    // Too little audio or no socket skips the server round trip: for example, a single 1600-byte
    // packet is under 3200, so the turn returns empty text.
    if (m_feedAudioByteCount < minimumTurnAudioBytes || !socket) {
        resetHere();
        co_return QString();
    }

    std::exception_ptr failure;
    try {
        co_await sendCommitAndWait(socket, commitTimeoutSeconds, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The commit may succeed even though a connection failure was recorded in the meantime, and
    // that recorded error still ends the turn.
    if (!failure && m_terminalError)
        failure = m_terminalError;
    if (failure) {
        // If a newer connect took over while the commit was pending, its connection is left alone.
        resetIfCurrent(generation);
        std::rethrow_exception(failure);
    }

    // A missing transcript does not end the turn by itself: the time-out, a failed transcription
    // and cancellation all give nullopt and lead on to the checks below.
    const std::optional<QString> transcript = co_await waitForInputTranscript(inputTranscriptTimeoutSeconds, token);
    // Reset meanwhile: the socket is closed, so the turn is over; no request goes out on it.
    m_connectionGeneration.throwIfStale(generation);
    // A transcript that came back blank, such as "  ", ends the turn with empty text, and no
    // response is requested.
    if (transcript && transcript->trimmed().isEmpty()) {
        resetHere();
        co_return QString();
    }
    // The connection may have failed while the transcript was awaited, and that error ends the
    // turn before any response is requested.
    if (m_terminalError) {
        const auto error = m_terminalError;
        resetHere();
        std::rethrow_exception(error);
    }

    QString text;
    try {
        text = co_await sendResponseCreateAndWait(socket, languageOverride, responseTimeoutSeconds, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The reset runs on success and on failure alike, so a finished turn leaves the client idle
    // with its socket closed, unless a newer generation owns the client.
    resetIfCurrent(generation);
    if (failure)
        std::rethrow_exception(failure);
    co_return text;
}

QCoro::Task<void> QwenOmni::sendCommitAndWait(std::shared_ptr<WebSocket> socket, std::uint64_t timeoutSeconds,
                                              CancellationToken token)
{
    // This check comes before any timer or waiter is installed, so a finishTurn that is already
    // cancelled leaves nothing behind.
    throwIfCancelled(token);
    // The timer, the send task and the cancel hook hold only weak pointers, so they reach the
    // client only while it is still alive.
    std::weak_ptr<QwenOmni> weak = weak_from_this();
    std::weak_ptr<Executor> executor = m_executor;
    Clock *clock = &m_clock;
    // On time-out the socket is closed and the waiter fails with the time-out message. Because the
    // waiter is taken out of its field, a later committed event or receive failure finds nothing
    // to complete.
    auto timer = startTimeout(timeoutSeconds, [weak, socket, timeoutSeconds] {
        socket->close(WebSocketCloseCode::goingAway);
        if (auto self = weak.lock())
            self->completeCommitWaiter(asrFailure(timeoutMessage(QStringLiteral("Qwen Omni commit"), timeoutSeconds)));
    });

    Waiter<void> waiter;
    // The stored copy lets handleEvent complete the waiter when input_audio_buffer.committed
    // arrives. While it is present, a server error fails the commit instead of the turn.
    m_commitContinuation = waiter;
    // The commit is sent from a task of its own, so this coroutine is already waiting when the
    // reply arrives. A successful send completes nothing; only a failed send fails the waiter.
    spawnTask(m_executor, [weak, socket, clock](CancellationToken t) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await sendWithTimeout(realtimeEvent(QStringLiteral("input_audio_buffer.commit")), socket,
                                     messageTimeoutSeconds, QStringLiteral("Qwen Omni event send"), t, *clock);
        } catch (...) {
            failure = std::current_exception();
        }
        if (auto self = weak.lock(); self && failure)
            self->completeCommitWaiter(failure);
    });

    std::exception_ptr failure;
    {
        // The waiter fails first, so that the receive failure the close causes cannot
        // report the cancellation as a lost socket.
        OnCancel onCancel(token, [weak, executor, waiter, socket] {
            waiter.fail(CancelledError());
            socket->close(WebSocketCloseCode::goingAway);
            // The stored field is cleared through the executor, where every other access to it
            // happens.
            postTo(executor, [weak] {
                if (auto self = weak.lock())
                    self->completeCommitWaiter(std::make_exception_ptr(CancelledError()));
            });
        });
        try {
            co_await waiter;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The timer is cancelled on every outcome, so a late time-out cannot close a socket whose turn
    // has moved on.
    timer.cancel();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> QwenOmni::waitForInputTranscript(std::uint64_t timeoutSeconds,
                                                                    CancellationToken token)
{
    // The transcript may arrive before this wait begins, for example during the commit round trip,
    // and then no waiter is installed.
    if (m_turn.inputTranscriptCompleted)
        co_return std::optional<QString>(m_turn.inputTranscriptText); // a copy: QCoro moves from lvalues
    // Cancellation gives no transcript rather than an error; the cancellation check in
    // sendResponseCreateAndWait then raises it.
    if (token.stop_requested())
        co_return std::nullopt;
    std::weak_ptr<QwenOmni> weak = weak_from_this();
    std::weak_ptr<Executor> executor = m_executor;
    // The time-out only resumes the waiter with nullopt: a late transcript is not an error, and
    // the socket stays open.
    auto timer = startTimeout(timeoutSeconds, [weak] {
        if (auto self = weak.lock())
            self->resumeInputTranscriptWaiter(std::nullopt);
    });

    Waiter<std::optional<QString>> waiter;
    // handleEvent resumes this waiter when a transcription completes or fails; failConnection and
    // resetHere resume it with nullopt.
    m_inputTranscriptContinuation = waiter;
    std::optional<QString> transcript;
    {
        OnCancel onCancel(token, [weak, executor, waiter] {
            waiter.resume(std::nullopt);
            postTo(executor, [weak] {
                if (auto self = weak.lock())
                    self->resumeInputTranscriptWaiter(std::nullopt);
            });
        });
        transcript = co_await waiter;
    }
    timer.cancel();
    co_return transcript;
}

QCoro::Task<QString> QwenOmni::sendResponseCreateAndWait(std::shared_ptr<WebSocket> socket,
                                                         std::optional<OutputLanguageOption> languageOverride,
                                                         std::uint64_t timeoutSeconds, CancellationToken token)
{
    throwIfCancelled(token);
    std::weak_ptr<QwenOmni> weak = weak_from_this();
    std::weak_ptr<Executor> executor = m_executor;
    // A response that takes longer than the time-out, 30 seconds when called from finishTurn,
    // closes the socket and fails the turn with a time-out message.
    auto timer = startTimeout(timeoutSeconds, [weak, socket, timeoutSeconds] {
        socket->close(WebSocketCloseCode::goingAway);
        if (auto self = weak.lock())
            self->completeTurn(asrFailure(timeoutMessage(QStringLiteral("Qwen Omni response"), timeoutSeconds)));
    });

    Waiter<QString> waiter;
    // The waiter is stored before the request is spawned, so a quick response.done finds a waiter
    // to complete.
    m_finalContinuation = waiter;
    // false means the first request needs only a current generation; the fallback also requires
    // the same socket and the stopping state.
    sendResponseCreateInBackground(socket, languageOverride, false);

    std::exception_ptr failure;
    QString text;
    {
        OnCancel onCancel(token, [weak, executor, waiter, socket] {
            waiter.fail(CancelledError());
            socket->close(WebSocketCloseCode::goingAway);
            postTo(executor, [weak] {
                if (auto self = weak.lock())
                    self->completeTurn(std::make_exception_ptr(CancelledError()));
            });
        });
        try {
            text = co_await waiter;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    timer.cancel();
    if (failure)
        std::rethrow_exception(failure);
    co_return text;
}

WebSocketMessage QwenOmni::prepareResponseCreate(const std::optional<OutputLanguageOption> &languageOverride)
{
    // The recorded flag is what allows a server error on this request to trigger the one plain
    // retry in applyOmniEvent.
    const auto instruction = languageOverrideInstruction(languageOverride);
    m_turn.currentTurnUsedOverride = instruction.has_value();
    return omniResponseCreateEvent(instruction);
}

void QwenOmni::retryResponseCreate(const std::shared_ptr<WebSocket> &socket)
{
    // The retry goes out only while this socket is still the client's and the turn is still
    // ending, and it carries no override.
    if (m_webSocketTask == socket && m_state == RecognizerState::stopping)
        sendResponseCreateInBackground(socket, std::nullopt, true);
}

void QwenOmni::sendResponseCreateInBackground(const std::shared_ptr<WebSocket> &socket,
                                              std::optional<OutputLanguageOption> languageOverride,
                                              bool onlyWhileStopping)
{
    std::weak_ptr<QwenOmni> weak = weak_from_this();
    Clock *clock = &m_clock;
    const qint64 generation = m_connectionGeneration.current();
    // The count is raised before the task runs. A receive failure in the meantime then leaves the
    // turn to this send rather than failing it straight away.
    ++m_responseSendsInFlight;
    // The request is built when the task runs, as it records whether it carries an override.
    spawnTask(m_executor, [weak, socket, languageOverride, clock, generation,
                           onlyWhileStopping](CancellationToken t) -> QCoro::Task<void> {
        auto stillThisTurn = [&](const QwenOmni &self) {
            return self.m_connectionGeneration.isCurrent(generation)
                && (!onlyWhileStopping
                    || (self.m_webSocketTask == socket && self.m_state == RecognizerState::stopping));
        };
        WebSocketMessage request;
        bool send = false;
        // A task that finds its turn gone undoes its own count, but only if the generation is
        // unchanged, since a reset has already set the count to zero.
        if (auto self = weak.lock()) {
            send = stillThisTurn(*self);
            if (send)
                request = self->prepareResponseCreate(languageOverride);
            else if (self->m_connectionGeneration.isCurrent(generation))
                --self->m_responseSendsInFlight;
        }
        if (!send)
            co_return;
        std::exception_ptr failure;
        try {
            co_await sendWithTimeout(request, socket, messageTimeoutSeconds, QStringLiteral("Qwen Omni response send"), t,
                                     *clock);
        } catch (...) {
            failure = std::current_exception();
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        if (!stillThisTurn(*self))
            co_return; // reset meanwhile, which forgot this send
        // When the send finishes, its own failure ends the turn. If the send succeeded but
        // failConnection ran while it was in flight, the stored error ends the turn. Otherwise the
        // waiter stays pending until response.done.
        --self->m_responseSendsInFlight;
        if (failure)
            self->completeTurn(failure);
        else if (self->m_terminalError)
            self->completeTurn(self->m_terminalError); // the connection was lost meanwhile
    });
}

// Reset.

void QwenOmni::resetHere()
{
    // Raising the generation first makes connect, finishTurn and the background sends of the old
    // turn see themselves as stale.
    m_connectionGeneration.raise();
    const auto socket = std::exchange(m_webSocketTask, nullptr);
    m_state = RecognizerState::idle;
    m_turn = {};
    m_terminalError = nullptr;
    m_feedAudioChunkCount = 0;
    m_feedAudioByteCount = 0;
    m_responseSendsInFlight = 0;
    // Pending commit and response waiters end with cancellation, and the transcript wait ends with
    // no transcript.
    completeCommitWaiter(std::make_exception_ptr(CancelledError()));
    resumeInputTranscriptWaiter(std::nullopt);
    completeTurn(std::make_exception_ptr(CancelledError()));
    // The socket is closed last; its receive callback then finds no current socket and is ignored.
    if (socket)
        socket->close(WebSocketCloseCode::normalClosure);
}

void QwenOmni::resetIfCurrent(qint64 generation)
{
    if (m_connectionGeneration.isCurrent(generation))
        resetHere();
}

// Receiving.

void QwenOmni::armReceive(const std::shared_ptr<WebSocket> &socket)
{
    std::weak_ptr<QwenOmni> weak = weak_from_this();
    std::weak_ptr<Executor> executor = m_executor;
    // Each arm covers one message: the callback posts the result to the executor with the socket
    // it came from, so handleReceive can tell whether the message belongs to the current
    // connection.
    socket->receive([weak, executor, socket](std::exception_ptr error, WebSocketMessage message) {
        postTo(executor, [weak, socket, error, message = std::move(message)] {
            if (auto self = weak.lock())
                self->handleReceive(error, message, socket);
        });
    });
}

void QwenOmni::handleReceive(std::exception_ptr error, const WebSocketMessage &message,
                             const std::shared_ptr<WebSocket> &socket)
{
    if (!m_webSocketTask || m_webSocketTask != socket)
        return; // a message of a replaced or reset connection
    if (error) {
        // Any receive error is reported with the fixed disconnect message rather than the socket's
        // own error.
        failConnection(asrFailure(disconnectedMessage()));
        return;
    }
    QJsonObject event;
    try {
        event = parseRealtimeEventMessage(message);
    } catch (...) {
        // An unreadable message fails the whole connection, in the same way as a lost socket.
        failConnection(std::current_exception());
        return;
    }
    handleEvent(event, socket);
    // No further message is read once the state is idle or connecting.
    if (m_state == RecognizerState::streaming || m_state == RecognizerState::stopping)
        armReceive(socket);
}

void QwenOmni::handleEvent(const QJsonObject &event, const std::shared_ptr<WebSocket> &socket)
{
    using Kind = OmniEventEffect::Kind;
    // The context tells applyOmniEvent whether the turn is ending and whether a commit waiter
    // exists, and that decides where a server error is sent.
    const OmniEventContext context{m_state == RecognizerState::stopping, m_commitContinuation.has_value()};
    auto effect = applyOmniEvent(m_turn, event, context);
    switch (effect.kind) {
    case Kind::none:
        break;
    case Kind::completeCommit:
        completeCommitWaiter(nullptr);
        break;
    case Kind::failCommit:
        // Errors that fail the commit or the turn are also stored, so later feedAudio and
        // finishTurn calls rethrow them.
        m_terminalError = std::make_exception_ptr(*effect.error);
        completeCommitWaiter(m_terminalError);
        break;
    case Kind::resumeTranscript:
        resumeInputTranscriptWaiter(effect.transcript);
        break;
    case Kind::startFallback:
        retryResponseCreate(socket);
        break;
    case Kind::failTurn:
        m_terminalError = std::make_exception_ptr(*effect.error);
        completeTurn(m_terminalError);
        break;
    case Kind::completeTurn:
        completeTurn(nullptr);
        break;
    }
}

void QwenOmni::failConnection(std::exception_ptr error)
{
    m_terminalError = error;
    completeCommitWaiter(error);
    resumeInputTranscriptWaiter(std::nullopt);
    // While a response request is in flight, the turn is left open, and the send task completes it
    // with this stored error once it finishes.
    if (m_responseSendsInFlight == 0)
        completeTurn(error);
}

// Waiters.

void QwenOmni::completeCommitWaiter(std::exception_ptr error)
{
    // Emptying the field before completing makes each waiter complete once, even when a time-out,
    // a cancellation and events race to it.
    auto waiter = std::exchange(m_commitContinuation, std::nullopt);
    if (!waiter)
        return;
    if (error)
        waiter->fail(error);
    else
        waiter->resume();
}

void QwenOmni::resumeInputTranscriptWaiter(std::optional<QString> transcript)
{
    if (auto waiter = std::exchange(m_inputTranscriptContinuation, std::nullopt))
        waiter->resume(std::move(transcript));
}

void QwenOmni::completeTurn(std::exception_ptr error)
{
    auto waiter = std::exchange(m_finalContinuation, std::nullopt);
    if (!waiter)
        return;
    if (error)
        waiter->fail(error);
    else
        waiter->resume(m_turn.resultText);
}

} // namespace Velmo
