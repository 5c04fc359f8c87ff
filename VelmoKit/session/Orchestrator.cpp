#include "session/Orchestrator.h"

#include "foundation/AppLog.h"
#include "foundation/VelmoError.h"
#include "core/HotkeyBinding.h"

#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QtNumeric>

namespace Velmo {

namespace {

// Characters as the user counts them: a flag or an emoji with a skin tone is one.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Calls `method` on the driver, on the main thread, if it is still there then.
void postToDriver(const OrchestratorRef &self, std::function<void(Orchestrator &)> method)
{
    Executor::main()->post([self, method = std::move(method)] {
        if (const auto driver = self.lock())
            method(**driver);
    });
}

} // namespace

Orchestrator::Orchestrator(OrchestratorServices services)
    : m_appState(services.appState)
    , m_preferences(services.preferences)
    , m_languages(services.languages)
    , m_hotkeyService(services.keyboard)
    , m_audioService(services.audioService)
    , m_audioInputManager(services.audioInputManager)
    , m_providerManager(services.providerManager)
    , m_focusedApp(std::move(services.focusedApp))
    , m_bubbleController(std::move(services.bubble))
    , m_pointerLocation(std::move(services.pointerLocation))
    , m_runSession(std::move(services.runSession))
    , m_clock(*services.clock)
    , m_modifierState(services.keyboard.modifierState)
    , m_keyMonitors(services.keyboard.globalMonitors, services.keyboard.localMonitors)
    , m_self(std::make_shared<Orchestrator *>(this))
{
    // The monitors post their handlers and drop them once they are gone, with this.
    m_keyMonitors.onEscape = [this] { handleEscape(); };
    m_keyMonitors.onShiftFlagsChanged = [this](const KeyEvent &event) { handleShiftFlagsChanged(event); };
}

Orchestrator::~Orchestrator()
{
    m_self.reset();
    for (auto *task : {&m_sessionTask, &m_sessionTimeoutTask, &m_silentHintTask, &m_errorDismissTask})
        cancelTask(*task);
    if (m_activeAudioPump)
        m_activeAudioPump->cancel();
    if (m_activeLifecycle)
        m_activeLifecycle->markTerminal();
}

// Start and stop --------------------------------------------------------------------------

void Orchestrator::start()
{
    for (const auto &connection : std::as_const(m_cancellables))
        QObject::disconnect(connection);
    m_cancellables.clear();
    m_started = true;

    const HotkeyMode mode = m_appState.hotkeyMode();
    const OrchestratorRef self = m_self;
    m_hotkeyService.onActivate = [self] { postToDriver(self, [](Orchestrator &driver) { driver.beginSession(); }); };
    m_hotkeyService.onDeactivate = [self] {
        postToDriver(self, [](Orchestrator &driver) {
            if (driver.m_activeLifecycle)
                driver.handleRelease(driver.m_activeLifecycle->id);
        });
    };
    recordRegistration(m_hotkeyService.registerMode(mode));
    bindMeters();

    m_cancellables << QObject::connect(
        &m_appState, &AppState::hotkeyModeChanged, &m_connections, [this] { reregisterHotkey(); }, Qt::QueuedConnection);
    m_cancellables << QObject::connect(
        &m_appState, &AppState::hasAccessibilityPermissionChanged, &m_connections,
        [this] {
            if (m_appState.hasAccessibilityPermission())
                reregisterHotkey();
        },
        Qt::QueuedConnection);
}

void Orchestrator::stop()
{
    m_started = false;
    for (const auto &connection : std::as_const(m_cancellables))
        QObject::disconnect(connection);
    m_cancellables.clear();
    m_hotkeyService.unregister();
    cancelSession();
}

void Orchestrator::reregisterHotkey()
{
    const bool wired = m_hotkeyService.onActivate && m_hotkeyService.onDeactivate;
    recordRegistration(wired && m_hotkeyService.registerMode(m_appState.hotkeyMode()));
}

void Orchestrator::recordRegistration(bool registered)
{
    m_appState.recordHotkeyRegistration(m_appState.hotkeyMode(), registered,
                                        registered ? std::nullopt : m_hotkeyService.registrationError());
}

// The meters follow the audio service for as long as the driver lives; bound once, however
// often the driver is started.
void Orchestrator::bindMeters()
{
    if (m_metersBound)
        return;
    m_metersBound = true;
    QObject::connect(&m_audioService, &AudioService::audioLevelChanged, &m_connections,
                     [this] { m_appState.setAudioLevel(m_audioService.audioLevel()); });
    QObject::connect(&m_audioService, &AudioService::frequencyBandsChanged, &m_connections,
                     [this] { m_appState.setFrequencyBands(m_audioService.frequencyBands()); });
}

// A press ----------------------------------------------------------------------------------

void Orchestrator::beginSession()
{
    m_appState.recordHotkeyDetection(m_appState.hotkeyMode(), m_clock.now());
    if (!m_started)
        return;
    const VoiceMode mode = m_appState.currentMode();
    if (mode == VoiceMode::info || mode == VoiceMode::error) {
        clearSessionTasks();
        hideBubbleImmediately();
        resetToIdle();
    }
    if (m_sessionTask || m_sessionTeardownTask)
        return;
    cancelTask(m_errorDismissTask);

    // The microphone opens as soon as the selection read turns slow (the copy probe may take
    // a quarter of a second, an application slow to answer the tree up to its bound, and
    // what the user says meanwhile goes into the pump), or once the press is a session. A
    // selection refused from the tree at once opens it never.
    SessionRequest request;
    request.source = chooseCaptureSource();
    m_activeLifecycle = std::make_shared<VoiceSessionLifecycle>(m_clock.now());
    m_activeAudioPump = AudioUploadPump::create(pumpCapacityBytes, m_clock);
    request.sessionID = m_activeLifecycle->id;
    request.lifecycle = m_activeLifecycle;
    request.pump = m_activeAudioPump;
    armSessionTimeout(request.sessionID);

    m_sessionTask = spawnTask(Executor::main(),
                              [self = ref(), reader = m_focusedApp, runner = m_runSession,
                               request = std::move(request)](CancellationToken token) {
                                  return sessionBody(self, reader, runner, request, token);
                              });
}

TaskHandle<void> Orchestrator::startSessionCapture(const SessionRequest &request)
{
    return spawnTask(
        Executor::main(), [self = ref(), sessionID = request.sessionID, source = request.source,
                           onChunk = chunkHandler(request.pump, request.sessionID)](CancellationToken token) -> QCoro::Task<void> {
            // A session ended before this ran (a sign-out in the same turn), or whose key is
            // already up (a quick tap released while the selection was read), must not open
            // the microphone after its stop: nothing would close it again.
            AudioService *audio = nullptr;
            if (const auto driver = self.lock(); driver && (*driver)->isLive(sessionID)
                && !(*driver)->m_activeLifecycle->isReleased())
                audio = &(*driver)->m_audioService;
            if (!audio)
                throw CancelledError();
            co_await audio->startCapture(source, onChunk, token);
        });
}

QCoro::Task<void> Orchestrator::sessionBody(OrchestratorRef self, std::shared_ptr<FocusedAppReader> reader,
                                            SessionRunner runner, SessionRequest request, CancellationToken token)
{
    const auto startCapture = [self, &request] {
        if (request.captureStart.isValid())
            return;
        if (const auto driver = self.lock(); driver && (*driver)->isLive(request.sessionID))
            request.captureStart = (*driver)->startSessionCapture(request);
    };
    // A read that is slow at any step opens the microphone, the tree's read included: an
    // application that answers late must not cost what the user says meanwhile (a key
    // already up by then keeps it shut, and the session ends as a tap).
    Clock *clock = nullptr;
    std::uint64_t slowReadTimer = 0;
    if (const auto driver = self.lock()) {
        clock = &(*driver)->m_clock;
        slowReadTimer = clock->startTimer(slowReadAfter, Executor::main(), startCapture);
    }
    // A copy that comes after the read gave up may still make the session a command.
    if (reader)
        reader->onLateCopy([self, sessionID = request.sessionID](CopyEvidence copy) {
            if (const auto driver = self.lock())
                (*driver)->handleLateCopy(sessionID, copy);
        });
    PressReads reads;
    {
        // Stopped once the reads are in, before the request moves on (or as they fail).
        const auto stopSlowReadTimer = qScopeGuard([clock, slowReadTimer] {
            if (clock)
                clock->cancelTimer(slowReadTimer);
        });
        reads = co_await readFocusedApp(std::move(reader), startCapture, token);
    }
    std::optional<SessionRequest> session;
    if (const auto driver = self.lock(); driver && !token.stop_requested() && (*driver)->isLive(request.sessionID))
        session = (*driver)->decideSession(std::move(request), reads);
    if (session && runner)
        co_await runner(self, std::move(*session), token);
}

QCoro::Task<Orchestrator::PressReads> Orchestrator::readFocusedApp(std::shared_ptr<FocusedAppReader> reader,
                                                                   std::function<void()> beforeSlowRead,
                                                                   CancellationToken token)
{
    PressReads reads;
    if (!reader)
        co_return reads;
    reads.selection = co_await reader->getSelectedText(token, std::move(beforeSlowRead));
    if (!token.stop_requested())
        reads.context = reader->captureContext();
    co_return reads;
}

std::optional<SessionRequest> Orchestrator::decideSession(SessionRequest request, const PressReads &reads)
{
    const bool isCommand = reads.selection && !reads.selection->isEmpty();
    const InteractionType type = isCommand ? InteractionType::command : InteractionType::dictation;
    const qsizetype selectionLength = reads.selection ? graphemeCount(*reads.selection) : 0;
    m_appState.setSelectedText(isCommand ? *reads.selection : QString());

    const QString bundleID = reads.context.value(QStringLiteral("bundleId"));
    m_sessionFrontApp = bundleID.isEmpty() || bundleID == QLatin1String("Unknown") ? QStringLiteral("unknown") : bundleID;
    logDecision(reads.selection);

    m_appState.setInteractionType(type);
    m_appState.setRealtimeTranscript(QString());
    m_appState.setErrorMessage(std::nullopt);
    m_appState.setSessionOutputLanguage({AppState::storedOutputLanguage(m_preferences, m_languages.configuration())});

    if (isCommand && selectionLength > longestSelection) {
        refuseTooLongSelection();
        return std::nullopt;
    }

    showBubble();
    // A key already up (a quick tap while the selection was read) keeps "processing".
    const bool released = m_activeLifecycle->isReleased();
    if (!released)
        m_appState.setCurrentMode(VoiceMode::connecting);
    // A stored count at the top of the range stays there instead of overflowing.
    if (qint64 count; !qAddOverflow<qint64>(m_appState.bubbleActivationCount(), 1, &count))
        m_appState.setBubbleActivationCount(count);
    m_appState.clearBubbleHints();
    if (!released)
        configureBubbleHints(type);
    installEscapeMonitors();
    if (type == InteractionType::dictation)
        installShiftMonitors();

    request.interactionType = type;
    request.context = reads.context;
    if (!request.captureStart.isValid())
        request.captureStart = startSessionCapture(request);
    return request;
}

void Orchestrator::logDecision(const std::optional<QString> &selection) const
{
    const bool isCommand = selection && !selection->isEmpty();
    AppLog::info(LogCategory::Rire,
                 QStringLiteral("[mode-detect] decision interactionType=%1 selectedText_isNil=%2 selectedText_len=%3 frontApp=%4")
                     .arg(isCommand ? QStringLiteral("command") : QStringLiteral("dictation"),
                          selection ? QStringLiteral("false") : QStringLiteral("true"))
                     .arg(selection ? graphemeCount(*selection) : 0)
                     .arg(m_sessionFrontApp));
}

void Orchestrator::refuseTooLongSelection()
{
    // No session after all: a microphone opened while the selection was copied closes.
    clearSessionTasks();
    m_appState.setActiveAudioInputName(std::nullopt);
    showBubble();
    //% "Selection is too long — try a shorter passage."
    showInfo(qtTrId("command.selectionTooLong"), {});
}

AudioCaptureSource Orchestrator::chooseCaptureSource()
{
    std::optional<QString> shownName;
    AudioCaptureSource source = AudioCaptureSource::systemDefault();
    if (const auto device = m_audioInputManager.device(m_appState.preferredAudioInputUID())) {
        shownName = device->name;
        source = AudioCaptureSource::specificDevice(device->uid, device->name);
    } else {
        if (const auto fallback = m_audioInputManager.systemDefaultDevice())
            shownName = fallback->name;
        source = AudioCaptureSource::systemDefault(shownName);
    }
    m_appState.setActiveAudioInputName(shownName);
    return source;
}

// Release, limit, audio ------------------------------------------------------------------

void Orchestrator::handleRelease(const QUuid &sessionID)
{
    if (!isCurrent(sessionID) || !m_activeLifecycle->acceptRelease())
        return;
    cancelTask(m_sessionTimeoutTask);
    // The last words are still at the audio server when the key comes up: the pump closes
    // only once the capture has read them out.
    m_audioService.finishCapture([pump = m_activeAudioPump, lifecycle = m_activeLifecycle] {
        if (pump)
            pump->finishInput();
        lifecycle->markAudioComplete();
    });
    cancelSilenceHint();
    m_appState.setCurrentMode(VoiceMode::processing);
}

void Orchestrator::armSessionTimeout(const QUuid &sessionID)
{
    cancelTask(m_sessionTimeoutTask);
    m_sessionTimeoutTask = startTimer(sessionLimit, [sessionID](Orchestrator &driver) {
        driver.handleSessionTimeout(sessionID);
    });
}

void Orchestrator::handleSessionTimeout(const QUuid &sessionID)
{
    // The hotkey's latches follow the keyboard again: a key still held keeps its release
    // (which then finds no session), a release that was missed no longer hides the next press.
    const HotkeyBinding binding = hotkeyBinding(m_hotkeyService.currentMode());
    m_hotkeyService.setFnIsActive(binding.isSingleKey() && m_modifierState && m_modifierState->isKeyDown(binding.key));
    m_hotkeyService.setModifierSpaceIsActive(false);
    handleRelease(sessionID);
}

ChunkHandler Orchestrator::chunkHandler(std::shared_ptr<AudioUploadPump> pump, const QUuid &sessionID) const
{
    const OrchestratorRef self = m_self;
    return [self, pump = std::move(pump), sessionID](const QByteArray &chunk) {
        if (pump->append(chunk))
            return;
        postToDriver(self, [sessionID](Orchestrator &driver) { driver.handleAudioPumpFailure(sessionID); });
    };
}

void Orchestrator::handleAudioPumpFailure(const QUuid &sessionID)
{
    // Chunks refused after the release are late ones reaching a finished pump.
    if (isCurrent(sessionID) && !m_activeLifecycle->isReleased()) {
        //% "Voice service is unavailable. Please try again."
        failSession(qtTrId("error.voiceUnavailable"), sessionID);
    }
}

QString Orchestrator::userMessage(const std::exception_ptr &error)
{
    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const VelmoError &velmoError) {
        description = velmoError.errorDescription() + u' ' + velmoError.message();
    } catch (const std::exception &other) {
        description = QString::fromUtf8(other.what());
    } catch (...) {
    }
    if (description.contains(QLatin1String("unsupported_client_protocols"))) {
        //% "This version of Velmo can't reach the current voice service. Please update the app."
        return qtTrId("error.asrClientOutdated");
    }
    return qtTrId("error.voiceUnavailable");
}

// Ending a session --------------------------------------------------------------------------

bool Orchestrator::isCurrent(const QUuid &sessionID) const
{
    return m_activeLifecycle && m_activeLifecycle->id == sessionID;
}

bool Orchestrator::isLive(const QUuid &sessionID) const
{
    return isCurrent(sessionID) && !m_activeLifecycle->isTerminal();
}

void Orchestrator::failSession(const QString &message, const QUuid &sessionID)
{
    if (!isLive(sessionID))
        return;
    cancelTask(m_sessionTimeoutTask);
    m_audioService.stopCapture();
    if (m_activeAudioPump)
        m_activeAudioPump->cancel();
    m_activeLifecycle->markTerminal();
    showError(message);
}

bool Orchestrator::discardIfTooShort(const QUuid &sessionID, const AudioUploadPump &pump)
{
    if (!isCurrent(sessionID) || !m_activeLifecycle->isAudioComplete() || pump.acceptedBytes() >= shortestUtteranceBytes)
        return false;
    clearSessionTasks();
    hideBubble();
    resetToIdle();
    return true;
}

void Orchestrator::endSession(const QUuid &sessionID)
{
    if (!isCurrent(sessionID))
        return;
    clearSessionTasks();
    hideBubble();
    resetToIdle();
}

void Orchestrator::cancelSession()
{
    if (m_sessionTeardownTask)
        return;
    const std::optional<TaskHandle<void>> sessionTask = m_sessionTask;
    const std::shared_ptr<ASRProvider> recognizer = m_providerManager.activeASR();
    const std::shared_ptr<OmniProvider> omni = m_providerManager.omniProvider();

    m_audioService.stopCapture();
    removeEscapeMonitors();
    removeShiftMonitors();
    cancelSilenceHint();
    cancelTask(m_sessionTimeoutTask);
    // The waiting body wakes up, sees the end and returns.
    if (m_activeAudioPump)
        m_activeAudioPump->cancel();
    if (m_activeLifecycle)
        m_activeLifecycle->markTerminal();
    m_pendingLanguageOverride.reset();
    m_appState.setActiveAudioInputName(std::nullopt);
    if (sessionTask)
        sessionTask->cancel();

    m_sessionTeardownTask = spawnTask(Executor::main(), [self = ref(), sessionTask, recognizer, omni](CancellationToken) {
        return finishTeardown(self, sessionTask, recognizer, omni);
    });
    clearSessionTasks();
    hideBubble();
    resetToIdle();
}

// The recogniser and the Rire Mode client close only once the cancelled body has returned,
// so the body never uses a client being torn down.
QCoro::Task<void> Orchestrator::finishTeardown(OrchestratorRef self, std::optional<TaskHandle<void>> sessionTask,
                                               std::shared_ptr<ASRProvider> recognizer,
                                               std::shared_ptr<OmniProvider> omni)
{
    if (sessionTask)
        co_await sessionTask->settled();
    if (recognizer)
        co_await recognizer->disconnect();
    if (omni)
        co_await omni->reset();
    if (const auto driver = self.lock())
        (*driver)->m_sessionTeardownTask.reset();
}

void Orchestrator::clearSessionTasks()
{
    removeEscapeMonitors();
    removeShiftMonitors();
    cancelSilenceHint();
    cancelTask(m_sessionTimeoutTask);
    if (const auto pump = std::exchange(m_activeAudioPump, nullptr))
        pump->cancel();
    if (const auto lifecycle = std::exchange(m_activeLifecycle, nullptr)) {
        lifecycle->markTerminal();
        // Whichever way the session ends, its microphone closes with it.
        m_audioService.stopCapture();
    }
    m_pendingLanguageOverride.reset();
}

void Orchestrator::resetToIdle()
{
    m_appState.setCurrentMode(VoiceMode::idle);
    m_appState.setRealtimeTranscript(QString());
    m_appState.setErrorMessage(std::nullopt);
    m_appState.setInfoMessage(std::nullopt);
    m_appState.setInfoSuggestions({});
    m_appState.setAudioLevel(0);
    m_appState.setFrequencyBands(QList<float>(10, 0.0f));
    m_appState.setActiveAudioInputName(std::nullopt);
    // A body still suspended somewhere is cancelled, not just forgotten: its next await
    // ends it instead of leaving it to wake up during a later session.
    if (const auto task = std::exchange(m_sessionTask, std::nullopt); task && !task->isFinished())
        task->cancel();
}

// Helpers ------------------------------------------------------------------------------------

TaskHandle<void> Orchestrator::startTimer(Clock::Duration delay, std::function<void(Orchestrator &)> fire)
{
    return spawnTask(Executor::main(), [self = ref(), clock = &m_clock, delay,
                                        fire = std::move(fire)](CancellationToken token) -> QCoro::Task<void> {
        co_await sleepFor(*clock, delay, token);
        if (token.stop_requested())
            co_return;
        if (const auto driver = self.lock())
            fire(**driver);
    });
}

void Orchestrator::cancelTask(std::optional<TaskHandle<void>> &task)
{
    if (const auto taken = std::exchange(task, std::nullopt))
        taken->cancel();
}

void Orchestrator::showBubble()
{
    if (m_bubbleController)
        m_bubbleController->show(m_pointerLocation ? m_pointerLocation() : QPoint());
}

void Orchestrator::hideBubble()
{
    if (m_bubbleController)
        m_bubbleController->hide();
}

void Orchestrator::hideBubbleImmediately()
{
    if (m_bubbleController)
        m_bubbleController->hideImmediately();
}

} // namespace Velmo
