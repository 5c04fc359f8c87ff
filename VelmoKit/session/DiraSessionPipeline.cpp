// The Rire Mode path: the audio goes straight to the omni model, which answers with the
// finished text. No transcript is shown, and every failure after the capture started is
// "voice unavailable"; nothing is pasted or reported after a failure.
#include "session/DiraInstructions.h"
#include "session/PipelineSession.h"

namespace Velmo {

using namespace Pipeline;

QCoro::Task<void> SessionPipeline::prefetchOmniSession(TaskHandle<void> prefetch, CancellationToken token)
{
    // Cancelling the waiter cancels the prefetch too.
    auto waiter = [prefetch](CancellationToken waiterToken) -> QCoro::Task<void> {
        co_await awaitTask(prefetch, waiterToken);
    };
    auto timer = [prefetch, clock = &m_clock](CancellationToken timerToken) -> QCoro::Task<void> {
        co_await sleepFor(*clock, prefetchLimit, timerToken);
        prefetch.cancel();
        throw VelmoError::asrFailed(QStringLiteral("Rire Mode URL prefetch timed out (10s)"));
    };
    co_await raceBoth(std::move(token), std::move(waiter), std::move(timer));
}

// The language chosen with Shift during this session wins, once; else the session's own.
// Without an enabled option for it the turn has no override.
QCoro::Task<QString> SessionPipeline::finishOmniTurn(Session &session, std::shared_ptr<OmniProvider> omni)
{
    Orchestrator *driver = session.live();
    if (!driver)
        throw CancelledError();
    const OutputLanguage language =
        driver->takePendingLanguageOverride().value_or(driver->appState().sessionOutputLanguage());
    const std::optional<OutputLanguageOption> languageOverride =
        OutputLanguageConfiguration::option(language.rawValue, m_services.languages.configuration().languages);
    const auto timeout = VelmoError::asrFailed(QStringLiteral("Rire Mode response timed out (45s)"));
    auto finish = [omni, languageOverride](CancellationToken token) { return omni->finishTurn(languageOverride, token); };
    co_return co_await withinLimit(m_clock, omniTurnLimit, timeout, session.token, std::move(finish));
}

QCoro::Task<void> SessionPipeline::runDiraSession(Session &session)
{
    const QUuid id = session.id();
    Orchestrator *driver = session.live();
    if (!driver)
        co_return;
    const std::shared_ptr<OmniProvider> omni = driver->providerManager().omniProvider();
    const std::function<QCoro::Task<void>()> resetOmni = [omni] { return omni->reset(); };

    // Built before the microphone starts, from what is already in memory.
    const QString promptTemplate = m_services.promptTemplates.cachedTemplate().value_or(DiraInstructions::builtInTemplate());
    const std::optional<UserProfile> profile = m_services.cachedProfile ? m_services.cachedProfile() : std::nullopt;
    const QString instructions = DiraInstructions::fill(promptTemplate, profile, session.request.context);

    // The model's grant is fetched while the microphone starts; the client keeps it.
    const auto prefetch = spawnTask(Executor::main(), [omni](CancellationToken token) -> QCoro::Task<void> {
        co_await omni->realtimeSession(token);
    });
    const std::function<void()> abandon = [prefetch] { prefetch.cancel(); };
    if (!co_await awaitCapture(session, abandon))
        co_return;

    std::exception_ptr failure;
    try {
        co_await prefetchOmniSession(prefetch, session.token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        prefetch.cancel();
        session.stopCapture();
        co_await session.completeAudioIfReleased();
        session.failUnlessTooShort(voiceUnavailable());
        co_return;
    }
    co_await session.completeAudioIfReleased();
    if (Orchestrator *liveDriver = session.live(); !liveDriver || liveDriver->discardIfTooShort(id, session.pump()))
        co_return;

    const auto connectTimeout = VelmoError::asrFailed(QStringLiteral("Rire Mode connect timed out (15s)"));
    auto connect = [omni, instructions](CancellationToken token) { return omni->connect(instructions, token); };
    try {
        co_await withinLimit(m_clock, connectLimit, connectTimeout, session.token, std::move(connect));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        session.stopCapture();
        co_await session.completeAudioIfReleased();
        session.failUnlessTooShort(voiceUnavailable());
        co_return;
    }

    // From here the model hears the words. A copy that came late may have made the session a
    // command, which never takes Rire Mode: the classic path takes the audio instead.
    if (settleKind(session) == InteractionType::command) {
        co_await resetOmni();
        co_await runClassicSession(session);
        co_return;
    }
    failure = failureOf([&] {
        session.pump().bind(
            [omni](QByteArray packet, CancellationToken token) { return omni->feedAudio(std::move(packet), token); },
            [driverRef = session.driverRef, id, omni](std::exception_ptr) -> QCoro::Task<void> {
                co_await reportPumpFailure(driverRef, id);
                co_await omni->reset();
            },
            omni->executor());
    });
    if (failure) {
        co_await resetOmni();
        session.fail(voiceUnavailable());
        co_return;
    }

    beginListening(session);
    if (session.current())
        co_await session.request.lifecycle->waitForRelease();
    if (!session.live())
        co_return;
    session.request.lifecycle->beginFinalizing();
    co_await session.completeAudioIfReleased();
    try {
        co_await session.pump().drain(drainLimit, resetOmni, session.token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await resetOmni();
        session.fail(voiceUnavailable());
        co_return;
    }

    // Too little audio needs no check of its own: the model then answers with nothing.
    QString text;
    try {
        text = co_await finishOmniTurn(session, omni);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        session.fail(voiceUnavailable());
        co_return;
    }
    Orchestrator *liveDriver = session.live();
    if (!liveDriver)
        co_return;
    if (text.trimmed().isEmpty()) {
        liveDriver->endSession(id);
        co_return;
    }
    const QString mode = QStringLiteral("dira");
    const QString task = QStringLiteral("dictation");
    co_await deliver(session, text, mode, task);
}

} // namespace Velmo
