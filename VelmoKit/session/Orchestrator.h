// The session driver: turns presses of the push-to-talk key into voice sessions, one at a
// time, and brings everything back to rest afterwards. It registers the hotkey, binds the
// audio meters to AppState, arms the microphone at key-down, reads the selection and the
// focused context, decides between dictation and command (again, should the selection's
// copy come late: see LateSelection), and runs the session's body
// (the pipeline) as one task; it handles the release, the 300-second limit, Esc and Shift,
// the bubble's hints and messages, cancellation and the return to idle.
//
// One instance lives for the whole process, made by the composition root. Everything runs
// on the main thread except the chunk handler, which runs on the capture's buffer thread
// and touches only the session's pump. Every callback, observation and task holds the driver
// weakly and does nothing once it is gone. A session is identified by its lifecycle's id;
// every deferred action carries the id and acts only while that session is the current one.
#pragma once

#include "audio/AudioCaptureSource.h"
#include "audio/AudioInputManager.h"
#include "audio/AudioService.h"
#include "audio/AudioUploadPump.h"
#include "core/AppState.h"
#include "core/BubblePresenter.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "platform/HotkeyPlatform.h"
#include "providers/ProviderManager.h"
#include "session/FocusedAppReader.h"
#include "session/HotkeyService.h"
#include "session/SessionKeyMonitors.h"
#include "session/VoiceSessionLifecycle.h"

#include <QMetaObject>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Velmo {

class Orchestrator;
// How the session's body and deferred work refer to the driver: weakly.
using OrchestratorRef = std::weak_ptr<Orchestrator *>;

// What the session's body is given when it starts.
struct SessionRequest {
    QUuid sessionID;
    std::shared_ptr<VoiceSessionLifecycle> lifecycle;
    std::shared_ptr<AudioUploadPump> pump;
    InteractionType interactionType = InteractionType::dictation;
    FocusedContext context;
    AudioCaptureSource source = AudioCaptureSource::systemDefault();
    // The capture delivering into the pump, started while the selection is read: ends once
    // the microphone runs, with its VelmoError, or with CancelledError when it was stopped
    // first.
    TaskHandle<void> captureStart;
};

// The body of one session (the classic or the Rire Mode pipeline). It runs on the main
// thread, re-checks after every await that its session is still live, and returns
// without touching anything once it is not.
using SessionRunner = std::function<QCoro::Task<void>(OrchestratorRef driver, SessionRequest request,
                                                      CancellationToken token)>;

// What the driver is made from; the references outlive it.
struct OrchestratorServices {
    AppState &appState;
    PreferenceStore &preferences;
    LanguageConfigurationCache &languages;
    HotkeyPlatform keyboard;
    AudioService &audioService;
    AudioInputManager &audioInputManager;
    ProviderManager &providerManager;
    std::shared_ptr<FocusedAppReader> focusedApp;
    // None: every use of the bubble does nothing.
    std::shared_ptr<BubblePresenter> bubble;
    // Where the pointer is, in global screen coordinates.
    std::function<QPoint()> pointerLocation;
    SessionRunner runSession;
    Clock *clock = &Clock::system();
};

class Orchestrator final {
public:
    static constexpr qint64 pumpCapacityBytes = 524288;
    static constexpr qsizetype longestSelection = 2000; // user-perceived characters
    static constexpr qint64 shortestUtteranceBytes = 3200; // 100 ms of 16 kHz 16-bit mono
    static constexpr Clock::Duration sessionLimit = std::chrono::seconds(300);
    static constexpr Clock::Duration silenceHintDelay = std::chrono::milliseconds(1800);
    static constexpr float speechLevel = 0.04f;
    static constexpr Clock::Duration errorDisplayTime = std::chrono::milliseconds(2500);
    static constexpr Clock::Duration infoDisplayTime = std::chrono::seconds(5);
    // How long the selection and context reads may take before the microphone opens anyway.
    static constexpr Clock::Duration slowReadAfter = std::chrono::milliseconds(100);

    explicit Orchestrator(OrchestratorServices services);
    ~Orchestrator();
    Orchestrator(const Orchestrator &) = delete;
    Orchestrator &operator=(const Orchestrator &) = delete;

    OrchestratorRef ref() const { return m_self; }

    // After sign-in: wires the hotkey callbacks, registers the hotkey and records the
    // outcome, binds the meters (once) and follows the hotkey choice and the Accessibility
    // permission. Calling it again replaces what an earlier call set up.
    void start();
    // At sign-out: unregisters the hotkey, drops the observations and cancels any
    // session. Presses are refused until the next start.
    void stop();
    bool isStarted() const { return m_started; }

    // The hotkey went down: starts a session or refuses the press.
    void beginSession();
    // The key came up (or the limit passed): ends that session's recording.
    void handleRelease(const QUuid &sessionID);
    // Abandons whatever runs and returns to idle at once; the recogniser is closed in the
    // background, and presses are refused until that is done.
    void cancelSession();
    // Ends the session's monitors, hints, limit, pump, lifecycle and capture.
    void clearSessionTasks();
    // Clears the visible session state and forgets the session task, cancelling it if it
    // is still suspended somewhere.
    void resetToIdle();
    void handleSessionTimeout(const QUuid &sessionID);
    // For the capture's buffer thread: appends each chunk to `pump`; a refusal fails the
    // session (on the main thread) while its key is held.
    ChunkHandler chunkHandler(std::shared_ptr<AudioUploadPump> pump, const QUuid &sessionID) const;
    void handleAudioPumpFailure(const QUuid &sessionID);
    // The text for a recogniser failure.
    static QString userMessage(const std::exception_ptr &error);

    // For the session's body. Each acts only on its own session.
    bool isCurrent(const QUuid &sessionID) const;
    bool isLive(const QUuid &sessionID) const;
    // Stops capture, cancels the pump, ends the lifecycle and shows `message` as an error.
    void failSession(const QString &message, const QUuid &sessionID);
    // Ends silently a session whose key is up with less than 100 ms of audio accepted.
    bool discardIfTooShort(const QUuid &sessionID, const AudioUploadPump &pump);
    // The ordinary end: clear the session, fade the bubble, back to idle.
    void endSession(const QUuid &sessionID);

    // Keys, hints and messages.
    void handleEscape();
    void handleShiftFlagsChanged(const KeyEvent &event);
    void showInfo(const QString &message, const QStringList &suggestions);
    void showError(const QString &message);

    // What the session's body and the tests read.
    AppState &appState() { return m_appState; }
    AudioService &audioService() { return m_audioService; }
    ProviderManager &providerManager() { return m_providerManager; }
    HotkeyService &hotkeyService() { return m_hotkeyService; }
    VoiceSessionLifecycle *activeLifecycle() const { return m_activeLifecycle.get(); }
    const std::shared_ptr<AudioUploadPump> &activeAudioPump() const { return m_activeAudioPump; }
    bool hasSessionTask() const { return m_sessionTask.has_value(); }
    bool isTearingDown() const { return m_sessionTeardownTask.has_value(); }
    const std::optional<OutputLanguage> &pendingLanguageOverride() const { return m_pendingLanguageOverride; }
    // The language chosen with Shift during a Rire Mode session, once: it is cleared.
    std::optional<OutputLanguage> takePendingLanguageOverride() { return std::exchange(m_pendingLanguageOverride, {}); }

private:
    struct PressReads {
        std::optional<QString> selection;
        FocusedContext context;
    };
    static QCoro::Task<void> sessionBody(OrchestratorRef self, std::shared_ptr<FocusedAppReader> reader,
                                         SessionRunner runner, SessionRequest request, CancellationToken token);
    static QCoro::Task<PressReads> readFocusedApp(std::shared_ptr<FocusedAppReader> reader,
                                                  std::function<void()> beforeSlowRead, CancellationToken token);
    // Opens the session's microphone into its pump.
    TaskHandle<void> startSessionCapture(const SessionRequest &request);
    // Steps of a press once the reads are in; none when the press ends here.
    std::optional<SessionRequest> decideSession(SessionRequest request, const PressReads &reads);
    void logDecision(const std::optional<QString> &selection) const;
    // The copy the session's selection read asked for came after it gave up.
    void handleLateCopy(const QUuid &sessionID, const CopyEvidence &copy);
    // What changes when a dictation whose words have not gone to be processed becomes a
    // command (its selection and kind are in AppState).
    void becomeACommand();
    // As at a press: no session, the message that the selection is too long.
    void refuseTooLongSelection();
    AudioCaptureSource chooseCaptureSource();
    void armSessionTimeout(const QUuid &sessionID);
    void reregisterHotkey();
    void recordRegistration(bool registered);
    void bindMeters();
    static QCoro::Task<void> finishTeardown(OrchestratorRef self, std::optional<TaskHandle<void>> sessionTask,
                                            std::shared_ptr<ASRProvider> recognizer,
                                            std::shared_ptr<OmniProvider> omni);
    // A main-thread task that sleeps `delay` on the clock and then, unless cancelled and
    // while the driver lives, calls `fire`.
    TaskHandle<void> startTimer(Clock::Duration delay, std::function<void(Orchestrator &)> fire);
    static void cancelTask(std::optional<TaskHandle<void>> &task);

    // Keys, hints and messages.
    void installEscapeMonitors() { m_keyMonitors.installEscapeMonitors(); }
    void installShiftMonitors() { m_keyMonitors.installShiftMonitors(); }
    void removeEscapeMonitors() { m_keyMonitors.removeEscapeMonitors(); }
    void removeShiftMonitors();
    void configureBubbleHints(InteractionType interactionType);
    void startSilenceHintTimer();
    void observeAudioLevelForHint();
    void showSilenceHintIfQuiet();
    void clearSilenceHintOnSpeech(float level);
    void cancelSilenceHint();
    void startDismissal(Clock::Duration delay);

    void showBubble();
    void hideBubble();
    void hideBubbleImmediately();

    AppState &m_appState;
    PreferenceStore &m_preferences;
    LanguageConfigurationCache &m_languages;
    HotkeyService m_hotkeyService;
    AudioService &m_audioService;
    AudioInputManager &m_audioInputManager;
    ProviderManager &m_providerManager;
    const std::shared_ptr<FocusedAppReader> m_focusedApp;
    const std::shared_ptr<BubblePresenter> m_bubbleController;
    const std::function<QPoint()> m_pointerLocation;
    const SessionRunner m_runSession;
    Clock &m_clock;
    const std::shared_ptr<ModifierState> m_modifierState;

    std::optional<TaskHandle<void>> m_sessionTask;
    std::optional<TaskHandle<void>> m_sessionTeardownTask;
    std::optional<TaskHandle<void>> m_errorDismissTask;
    std::shared_ptr<VoiceSessionLifecycle> m_activeLifecycle;
    std::shared_ptr<AudioUploadPump> m_activeAudioPump;
    std::optional<TaskHandle<void>> m_sessionTimeoutTask;
    SessionKeyMonitors m_keyMonitors;
    bool m_shiftWasDown = false;
    std::optional<TaskHandle<void>> m_silentHintTask;
    QMetaObject::Connection m_audioHintCancellable;
    std::optional<OutputLanguage> m_pendingLanguageOverride;
    // The focused program the current session started in, as the decision logs name it.
    QString m_sessionFrontApp;
    QList<QMetaObject::Connection> m_cancellables;

    bool m_started = false;
    bool m_metersBound = false;
    // Context of the connections to AppState and the audio service: they end with it.
    QObject m_connections;
    std::shared_ptr<Orchestrator *> m_self;
};

} // namespace Velmo
