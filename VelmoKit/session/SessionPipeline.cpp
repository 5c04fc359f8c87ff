/*
 * Runs one dictation or command session from capture to delivery. runSession chooses
 * runDiraSession or runClassicSession; the classic path resolves a recogniser while the microphone
 * starts, waits for capture, connects, binds the audio pump, waits for release, drains, stops for
 * a transcript and sends it to the text service to polish or to run as a command. Every step
 * re-reads session.live() after an await. deliver pastes the result and ends the session;
 * reportUnreadPaste keeps a failure message up until a late read counts the words.
 */
#include "session/SessionPipeline.h"

#include "foundation/RunOn.h"
#include "session/PipelineSession.h"
#include "session/UsageReporter.h"

namespace Velmo {

QString Pipeline::voiceUnavailable()
{
    return qtTrId("error.voiceUnavailable");
}

QString Pipeline::genericFailure()
{
    //% "Something went wrong. Please try again."
    return qtTrId("error.generic");
}

// The handler runs on the main thread under a token that is never cancelled, so the report is not
// dropped with the session; a driver already gone makes it a no-op.
QCoro::Task<void> Pipeline::reportPumpFailure(OrchestratorRef driverRef, QUuid sessionID)
{
    // Arguments of an awaited call are named first: GCC 12 destroys temporaries there twice.
    const auto mainThread = Executor::main();
    const CancellationToken never;
    auto report = [driverRef, sessionID](CancellationToken) -> QCoro::Task<void> {
        if (const auto driver = driverRef.lock())
            (*driver)->handleAudioPumpFailure(sessionID);
        co_return;
    };
    co_await runOn(mainThread, never, std::move(report));
}

using namespace Pipeline;

namespace {

// A kept recogniser renews its grant for its own protocol only. When the service no
// longer offers that protocol, or answers with another recogniser, it cannot connect
// again; the next session must resolve afresh instead of failing the same way.
bool recognizerCannotRecover(const std::exception_ptr &error)
{
    // Two failures count: any VelmoError whose message mentions unsupported_client_protocols, and
    // an asrFailed error whose message is exactly Unexpected realtime provider; anything else,
    // including non-Velmo exceptions, is treated as recoverable.
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &failure) {
        return failure.message().contains(QLatin1String("unsupported_client_protocols"))
            || (failure.kind() == VelmoError::Kind::asrFailed
                && failure.message() == QLatin1String("Unexpected realtime provider"));
    } catch (...) {
        return false;
    }
}

std::optional<QString> inputTooLongMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &failure) {
        // Only inputTooLong yields its description; every other failure gives none.
        if (failure.kind() == VelmoError::Kind::inputTooLong)
            return failure.errorDescription();
    } catch (...) {
    }
    return std::nullopt;
}

// A partial transcript of a live session is shown in the bubble.
void applyPartialTranscript(const OrchestratorRef &driverRef, const QUuid &sessionID, const QString &text)
{
    // Checked when the posted task runs on the main thread, so a partial arriving after the
    // session ended is not shown.
    if (const auto driver = driverRef.lock(); driver && (*driver)->isLive(sessionID))
        (*driver)->appState().setRealtimeTranscript(text);
}

} // namespace

// Kept off the selection wins, then kept from the terminal, then the plain paste failure; the last
// two name the inserter's last paste key, or the default paste shortcut with no inserter.
QString pasteFailedMessage(const TextInserter *inserter, bool keptOffTheSelection)
{
    if (keptOffTheSelection)
        //% "Not pasted over your selection: your next paste gives the text."
        return qtTrId("error.keptFromSelection");
    const QString pasteKey = QLatin1String(editShortcutKeys(inserter ? inserter->lastPasteKey() : EditShortcut::paste));
    if (inserter && inserter->lastTextKeptFromTheProgram())
        //% "Not typed into the terminal. Your next paste gives the text: press %1 here, or paste it anywhere else."
        return qtTrId("error.keptFromTerminal").arg(pasteKey);
    //% "The text couldn't be pasted. Your next paste gives it: press %1 here, or paste it anywhere else."
    return qtTrId("error.pasteFailed").arg(pasteKey);
}

// The pipeline is always built inside a shared_ptr, which shared_from_this in runner and
// runSession requires.
std::shared_ptr<SessionPipeline> SessionPipeline::create(SessionPipelineServices services)
{
    return std::shared_ptr<SessionPipeline>(new SessionPipeline(std::move(services)));
}

SessionPipeline::SessionPipeline(SessionPipelineServices services)
    : m_services(std::move(services))
    , m_clock(*m_services.clock)
{
}

SessionRunner SessionPipeline::runner()
{
    // The runner holds a strong reference, so the pipeline lives as long as any copy of it.
    return [self = shared_from_this()](OrchestratorRef driver, SessionRequest request, CancellationToken token) {
        return self->runSession(std::move(driver), std::move(request), std::move(token));
    };
}

QCoro::Task<void> SessionPipeline::runSession(OrchestratorRef driverRef, SessionRequest request, CancellationToken token)
{
    // Keeps the pipeline alive across awaits even if the runner is dropped mid-session.
    const auto keepAlive = shared_from_this();
    Session session{std::move(driverRef), std::move(request), std::move(token)};
    // A session already cancelled or not live at start does nothing.
    Orchestrator *driver = session.live();
    if (!driver)
        co_return;
    // A command never takes Rire Mode.
    if (session.request.interactionType == InteractionType::dictation && driver->appState().diraModeEnabled())
        co_await runDiraSession(session);
    else
        co_await runClassicSession(session);
}

// Both paths -------------------------------------------------------------------------------

QCoro::Task<bool> SessionPipeline::awaitCapture(Session &session, const std::function<void()> &abandon)
{
    // Returns false, after calling abandon, when the session must stop: a capture that threw other
    // than a cancellation fails with the generic message; a cancelled capture goes on only if the
    // driver is live and the key is released; a too-short recording ends silently.
    std::exception_ptr failure;
    if (session.request.captureStart.isValid()) {
        const TaskHandle<void> capture = session.request.captureStart;
        try {
            co_await awaitTask(capture, session.token);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    Orchestrator *driver = session.live();
    if (failure && !isCancellation(failure)) {
        abandon();
        session.fail(genericFailure());
        co_return false;
    }
    // The capture was stopped before it ran: by the release (the session goes on with
    // the audio the pump holds) or by the session's end.
    if (failure && !(driver && session.request.lifecycle->isReleased())) {
        abandon();
        co_return false;
    }
    // A tap shorter than 100 ms ends here, silently.
    co_await session.completeAudioIfReleased();
    // Read again because completeAudioIfReleased awaited.
    driver = session.live();
    if (!driver || driver->discardIfTooShort(session.id(), session.pump())) {
        abandon();
        co_return false;
    }
    co_return true;
}

InteractionType SessionPipeline::settleKind(Session &session)
{
    // Marks the words as sent and takes the interaction type from the app state, which may have
    // changed while recording; a session no longer live keeps the type it began with.
    if (Orchestrator *driver = session.live()) {
        session.request.lifecycle->markWordsSent();
        session.request.interactionType = driver->appState().interactionType();
    }
    return session.request.interactionType;
}

QCoro::Task<bool> SessionPipeline::pasteDictation(Session &session, QString text)
{
    if (!m_services.inserter)
        co_return false;
    // When the lifecycle keeps the words off the selection, the text is left for the user's next
    // paste instead of being inserted.
    if (session.request.lifecycle->wordsKeptOffTheSelection())
        co_return co_await m_services.inserter->leaveForTheUsersPaste(text, session.token);
    co_return co_await m_services.inserter->insertText(text, session.token);
}

void SessionPipeline::beginListening(Session &session)
{
    Orchestrator *driver = session.live();
    if (!driver)
        return;
    // The listening mode is set only while the key is still down.
    session.request.lifecycle->beginRecording();
    if (!session.request.lifecycle->isReleased())
        driver->appState().setCurrentMode(VoiceMode::listening);
}

QCoro::Task<void> SessionPipeline::deliver(Session &session, QString text, QString mode, QString task)
{
    if (!session.live())
        co_return;
    bool pasted = false;
    // Dictation goes through pasteDictation; a command replaces the selection, and with no
    // inserter nothing is pasted.
    if (session.request.interactionType == InteractionType::dictation)
        pasted = co_await pasteDictation(session, text);
    else if (m_services.inserter)
        pasted = co_await m_services.inserter->replaceSelection(text, session.token);
    Orchestrator *driver = session.live();
    if (!driver)
        co_return;
    const Delivery delivery{text, mode, task};
    // A paste that did not happen fails the session but hands the delivery on, so a late read
    // still counts the words.
    if (!pasted) {
        reportUnreadPaste(session, delivery);
        co_return;
    }
    driver->endSession(session.id());
    countDelivered(delivery);
}

void SessionPipeline::countDelivered(const Delivery &delivery)
{
    // A text without words counts for nothing and is not reported.
    const int words = UsageReporter::countWords(delivery.text);
    if (words < 1)
        return;
    if (m_services.wordsInserted)
        m_services.wordsInserted(words);
    postUsageReport(delivery.text, delivery.mode, delivery.task);
}

// The message holds only until a paste takes the text after all: then it goes, and the
// words count as they would have.
void SessionPipeline::reportUnreadPaste(Session &session, std::optional<Delivery> counted)
{
    Orchestrator *driver = session.live();
    if (!driver)
        return;
    const QString message =
        pasteFailedMessage(m_services.inserter.get(), session.request.lifecycle->wordsKeptOffTheSelection());
    // The session is failed first; the late-read handler ends it only if that same message is
    // still shown for the current session, leaving a newer error or session alone.
    driver->failSession(message, session.id());
    if (!m_services.inserter)
        return;
    m_services.inserter->onLateRead([self = weak_from_this(), driverRef = session.driverRef, id = session.id(), message,
                                     counted] {
        // With no delivery, as for the unpolished fallback paste, the late read counts no words.
        if (const auto pipeline = self.lock(); pipeline && counted)
            pipeline->countDelivered(*counted);
        const auto driver = driverRef.lock();
        if (driver && (*driver)->isCurrent(id) && (*driver)->appState().errorMessage() == message)
            (*driver)->endSession(id);
    });
}

// Fire and forget: not awaited, not cancelled with the session; a failure is dropped.
void SessionPipeline::postUsageReport(const QString &text, const QString &mode, const QString &task)
{
    // Finished reports are pruned before each new one is added.
    std::erase_if(m_usageReports, [](const TaskHandle<void> &report) { return report.isFinished(); });
    m_usageReports.push_back(spawnTask(Executor::main(), [backend = &m_services.backend, reported = m_services.wordsUsedReported,
                                                          text, mode, task](CancellationToken token) -> QCoro::Task<void> {
        try {
            const std::optional<qint64> wordsUsed = co_await UsageReporter::report(*backend, text, mode, task, token);
            // A reply without a word count leaves wordsUsedReported uncalled.
            if (wordsUsed && reported)
                reported(*wordsUsed);
        } catch (...) {
        }
    }));
}

bool SessionPipeline::isReporting() const
{
    return std::any_of(m_usageReports.begin(), m_usageReports.end(),
                       [](const TaskHandle<void> &report) { return !report.isFinished(); });
}

// Classic path -----------------------------------------------------------------------------

QCoro::Task<std::shared_ptr<ASRProvider>>
SessionPipeline::raceRecognizerResolution(TaskHandle<std::shared_ptr<ASRProvider>> resolution, CancellationToken token)
{
    using Result = QCoro::Task<std::shared_ptr<ASRProvider>>;
    // Cancelling the waiter cancels the resolution too.
    auto waiter = [resolution](CancellationToken waiterToken) -> Result {
        co_return co_await awaitTask(resolution, waiterToken);
    };
    // On timeout the timer cancels the shared resolution itself before throwing, so it does not
    // keep running after losing.
    auto timer = [resolution, clock = &m_clock](CancellationToken timerToken) -> Result {
        co_await sleepFor(*clock, resolutionLimit, timerToken);
        resolution.cancel();
        throw VelmoError::asrFailed(QStringLiteral("Classic ASR resolution timed out (10s)"));
    };
    co_return co_await raceBoth(std::move(token), std::move(waiter), std::move(timer));
}

QCoro::Task<void> SessionPipeline::runClassicSession(Session &session)
{
    const QUuid id = session.id();
    // The recogniser is obtained while the microphone starts.
    const auto resolution = spawnTask(
        Executor::main(), [driverRef = session.driverRef](CancellationToken token) -> QCoro::Task<std::shared_ptr<ASRProvider>> {
            // A driver gone by the time the task runs ends it as a cancellation.
            const auto driver = driverRef.lock();
            if (!driver)
                throw CancelledError();
            ProviderManager &providers = (*driver)->providerManager();
            co_return co_await providers.resolveASR(token);
        });
    // Every early exit from awaitCapture cancels the pending resolution.
    const std::function<void()> abandon = [resolution] { resolution.cancel(); };
    if (!co_await awaitCapture(session, abandon))
        co_return;

    std::shared_ptr<ASRProvider> recognizer;
    std::exception_ptr failure;
    try {
        recognizer = co_await raceRecognizerResolution(resolution, session.token);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed resolution still waits for the last audio so a too-short tap ends silently; a
    // cancellation shows the voice-unavailable message, any other error its user message, such as
    // the resolution timeout.
    if (failure) {
        session.stopCapture();
        co_await session.completeAudioIfReleased();
        session.failUnlessTooShort(isCancellation(failure) ? voiceUnavailable() : Orchestrator::userMessage(failure));
        co_return;
    }
    co_await session.completeAudioIfReleased();
    // Even with a recogniser, a recording that proves too short after release ends here silently.
    if (Orchestrator *driver = session.live(); !driver || driver->discardIfTooShort(id, session.pump()))
        co_return;

    // Each partial is posted to the main thread and applied there only if the session is still
    // live.
    PartialTextCallback onPartial = [driverRef = session.driverRef, id](const QString &text) {
        Executor::main()->post([driverRef, id, text] { applyPartialTranscript(driverRef, id, text); });
    };
    PartialTranscriptStream stream;
    const auto connectTimeout = VelmoError::asrFailed(QStringLiteral("ASR connect timed out (15s)"));
    auto connect = [recognizer, onPartial](CancellationToken token) { return recognizer->connect(onPartial, token); };
    try {
        // The connect timeout surfaces as the asrFailed error built above.
        stream = co_await withinLimit(m_clock, connectLimit, connectTimeout, session.token, std::move(connect));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // driver() rather than live() is read, so even a cancelled session makes the provider
        // manager forget a recogniser that cannot recover, and the next session resolves a new
        // one.
        if (Orchestrator *driver = session.driver(); driver && recognizerCannotRecover(failure))
            driver->providerManager().forgetASR(recognizer);
        session.stopCapture();
        co_await session.completeAudioIfReleased();
        session.failUnlessTooShort(voiceUnavailable());
        co_return;
    }

    // An exception from bind is caught by failureOf. Each packet goes to the recogniser's
    // sendAudio with its executor given to the pump; on a consumer failure the driver is told on
    // the main thread, then the recogniser is disconnected.
    failure = failureOf([&] {
        session.pump().bind(
            [recognizer](QByteArray packet, CancellationToken token) { return recognizer->sendAudio(std::move(packet), token); },
            [driverRef = session.driverRef, id, recognizer](std::exception_ptr) -> QCoro::Task<void> {
                co_await reportPumpFailure(driverRef, id);
                co_await recognizer->disconnect();
            },
            recognizer->executor());
    });
    if (failure) {
        co_await recognizer->disconnect();
        session.fail(voiceUnavailable());
        co_return;
    }

    beginListening(session);
    // Partial texts reach the bubble through the handler; the stream is only emptied.
    const auto partials = spawnTask(Executor::main(), [stream](CancellationToken token) mutable -> QCoro::Task<void> {
        // Empties the stream until next returns false or the task is cancelled.
        while (co_await stream.next(token)) {
        }
    });

    // The release is awaited only while the session is current; otherwise control falls to the
    // liveness check.
    if (session.current())
        co_await session.request.lifecycle->waitForRelease();
    if (!session.live()) {
        partials.cancel();
        co_return;
    }
    // The remaining audio is awaited before the drain, which disconnects the recogniser if
    // drainLimit passes.
    session.request.lifecycle->beginFinalizing();
    co_await session.completeAudioIfReleased();
    const std::function<QCoro::Task<void>()> disconnectOnTimeout = [recognizer] { return recognizer->disconnect(); };
    try {
        co_await session.pump().drain(drainLimit, disconnectOnTimeout, session.token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        partials.cancel();
        co_await recognizer->disconnect();
        session.fail(voiceUnavailable());
        co_return;
    }

    // Fewer accepted bytes than shortestUtteranceBytes ends the session without a message, after
    // closing the recogniser.
    if (session.pump().acceptedBytes() < Orchestrator::shortestUtteranceBytes) {
        partials.cancel();
        co_await recognizer->disconnect();
        if (Orchestrator *driver = session.live())
            driver->endSession(id);
        co_return;
    }

    QString transcript;
    const auto stopTimeout = VelmoError::asrFailed(QStringLiteral("ASR stop timed out (15s)"));
    auto stop = [recognizer](CancellationToken token) { return recognizer->stop(token); };
    try {
        transcript = co_await withinLimit(m_clock, stopLimit, stopTimeout, session.token, std::move(stop));
    } catch (...) {
        failure = std::current_exception();
    }
    // The partial stream is no longer emptied once the stop has returned or failed.
    partials.cancel();
    if (failure) {
        // A stop that failed leaves nothing worth keeping open; a cancelled session's
        // recogniser is closed by the driver's teardown.
        if (!session.token.stop_requested())
            co_await recognizer->disconnect();
        session.fail(voiceUnavailable());
        co_return;
    }

    Orchestrator *driver = session.live();
    if (!driver)
        co_return;
    // A transcript that is blank after trimming ends the session with no message.
    if (transcript.trimmed().isEmpty()) {
        driver->endSession(id);
        co_return;
    }
    driver->appState().setRealtimeTranscript(transcript);
    // The kind is settled only now, so the dictation or command branch uses the type chosen by
    // this point.
    settleKind(session);
    LLMProvider &textService = driver->providerManager().llmService();
    // The context, language and transcript are copied into the lambdas, which run after awaits;
    // only the text service is held by reference.
    const FocusedContext context = session.request.context;
    const VelmoError processingTimeout = VelmoError::llmFailed(QStringLiteral("Text processing timed out (30s)"));

    if (session.request.interactionType == InteractionType::dictation) {
        const QString language = driver->appState().sessionOutputLanguage().rawValue;
        QString polished;
        auto polish = [&textService, transcript, language, context](CancellationToken token) {
            return textService.polish(transcript, language, context, token);
        };
        try {
            polished = co_await withinLimit(m_clock, textProcessingLimit, processingTimeout, session.token, std::move(polish));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            const QString mode = QStringLiteral("classic");
            const QString task = QStringLiteral("dictation");
            co_await deliver(session, polished, mode, task);
        } else if (Orchestrator *liveDriver = session.live()) {
            // An input-too-long error is shown as information, not as a failure.
            if (const auto message = inputTooLongMessage(failure)) {
                liveDriver->showInfo(*message, {});
            } else {
                // Unpolished is better than nothing: the recogniser's own text is pasted.
                const bool pasted = co_await pasteDictation(session, transcript);
                // A successful fallback paste still ends through failSession with the unpolished
                // notice; a failed one is reported as an unread paste.
                if (!pasted) {
                    reportUnreadPaste(session);
                } else if (Orchestrator *stillLive = session.live()) {
                    //% "Couldn't polish the text, so it was pasted as you said it."
                    stillLive->failSession(qtTrId("error.aiUnavailable"), id);
                }
            }
        }
        co_return;
    }

    // The selection is read from the app state now, after recognition, and sent with the spoken
    // instruction.
    const QString selection = driver->appState().selectedText();
    TextProcessResponse reply;
    auto command = [&textService, selection, transcript, context](CancellationToken token) {
        return textService.command(selection, transcript, context, token);
    };
    try {
        reply = co_await withinLimit(m_clock, textProcessingLimit, processingTimeout, session.token, std::move(command));
    } catch (...) {
        failure = std::current_exception();
    }
    Orchestrator *liveDriver = session.live();
    if (!liveDriver)
        co_return;
    // For a command, any failure other than input too long gives the generic message.
    if (failure) {
        if (const auto message = inputTooLongMessage(failure))
            liveDriver->showInfo(*message, {});
        else
            liveDriver->failSession(genericFailure(), id);
    } else if (reply.action == TextProcessAction::noAction) {
        //% "Nothing to change here."
        liveDriver->showInfo(reply.message.value_or(qtTrId("command.noAction")), reply.suggestions);
    } else {
        // The selection is still selected in the focused application: the paste replaces it.
        const QString mode = QStringLiteral("classic");
        const QString task = QStringLiteral("command");
        co_await deliver(session, reply.text, mode, task);
    }
}

} // namespace Velmo
