// The whole writing path on the real desktop, for the end-to-end tests and the benchmark:
// the session driver on the X11 hotkey, the capture from the PulseAudio pipe microphone,
// the real recogniser clients over TLS to local scripted servers, the real text service
// and usage report over the local fake backend, and the paste into the target program
// through AT-SPI, the X11 clipboard and XTest. Only the outside services are fakes.
#pragma once

#include "TargetProgram.h"

#include "audio/AudioInputManager.h"
#include "audio/AudioService.h"
#include "audio/SystemAudio.h"
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"
#include "core/APIClient.h"
#include "core/AppState.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"
#include "core/PromptTemplateCache.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeRecognizerServer.h"
#include "fakes/RecognizerScripts.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryAccessibilityPreferences.h"
#include "platform/InMemoryLoginItem.h"
#include "platform/linux/PulseAudioInputCatalog.h"
#include "platform/linux/QtWebSocket.h"
#include "platform/linux/SystemHotkeyPlatform.h"
#include "platform/linux/X11WindowHints.h"
#include "providers/ProviderManager.h"
#include "session/Orchestrator.h"
#include "session/SessionPipeline.h"
#include "support/OpenStreamCounter.h"
#include "support/ProcessFigures.h"
#include "support/SpeechFixture.h"
#include "support/x11/X11TestClient.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <X11/keysym.h>

#include <atomic>
#include <memory>
#include <thread>

namespace Velmo::Testing {

// The real microphones, counted in `counter`: a test sees when the last stream has closed.
inline AudioService::Dependencies countedSystemAudio(std::shared_ptr<OpenStreamCounter> &counter)
{
    AudioService::Dependencies dependencies = systemAudioDependencies();
    counter = std::make_shared<OpenStreamCounter>(dependencies.microphones);
    dependencies.microphones = counter;
    return dependencies;
}

// Why the real writing path cannot run here, or nothing.
inline std::optional<QString> missingWritingDesktop()
{
    if (auto missing = missingDesktop())
        return missing;
    if (micFifoPath().isEmpty())
        return QStringLiteral("VELMO_TEST_MIC_FIFO is not set: no PulseAudio pipe microphone");
    return std::nullopt;
}

class WritingDesktop {
    // First: the scripts below are made from it.
    RecognizerScript::Protocol m_classicProtocol;
    // The recording bubble as the app makes it: a window of its own on the X server.
    struct ShownBubble {
        ShownBubble(AppState &state, const LanguageConfigurationCache &languages)
            : windows({&state, &languages, &accessibility, &Clock::system(), showOnAllWorkspaces, compositingManagerRunning})
            , controller(state, windows, Clock::system())
        {
        }
        InMemoryAccessibilityPreferences accessibility;
        QuickBubbleWindowFactory windows;
        BubbleWindowController controller;
    };
    // No other test speaks into the microphone meanwhile.
    MicrophoneLock m_microphone;

public:
    using Protocol = RecognizerScript::Protocol;

    enum class Bubble { hidden, shown };

    // `classic` is the recogniser the backend's grants name for dictations and commands.
    // With the bubble shown, the session shows it as the app does (for the benchmarks).
    // `copyProbeWait` and `treeReads`: see RealDesktop.
    explicit WritingDesktop(Protocol classic, Bubble bubble = Bubble::hidden,
                            Clock::Duration copyProbeWait = AccessibilityService::copyWait,
                            std::shared_ptr<Executor> treeReads = {})
        : m_classicProtocol(classic)
        , m_bubble(bubble == Bubble::shown ? std::make_unique<ShownBubble>(appState, languages) : nullptr)
        , desktop(copyProbeWait, std::move(keyboard.keySynthesizer), std::move(treeReads))
    {
        backend.route("POST", "/api/realtime/session", [this](const HttpRequest &request) {
            const bool dira = QJsonDocument::fromJson(request.body).object().value("purpose") == "dira_mode";
            if (!grantsAnswered)
                return HttpResponse::json(503, R"({"error": "unavailable"})");
            return HttpResponse::json(200, QJsonDocument(grant(dira)).toJson());
        });
        answerPolish(QStringLiteral("Hello, world."));
        backend.route("POST", "/api/usage/report",
                      [](const HttpRequest &) { return HttpResponse::json(200, R"({"wordsUsed": 1})"); });
        driver->start();
    }
    ~WritingDesktop()
    {
        driver.reset();
        audio.stopCapture();
        waitUntil([&] { return !pipeline->isReporting(); });
        settle();
        bringFakesBack();
    }

    // From now on the outside services' fakes run on a thread of their own, so that their
    // processor time can be told apart from the app's (fakesCpuSeconds()). For the
    // benchmark: script them before; the app reaches them over sockets as before.
    void runFakesOnTheirOwnThread()
    {
        m_fakesThread = std::make_unique<QThread>();
        m_fakesThread->setObjectName(QStringLiteral("fake services"));
        m_fakesThread->start();
        for (QObject *fake : fakes())
            fake->moveToThread(m_fakesThread.get());
        QMetaObject::invokeMethod(&backend, [this] { m_fakesPthread = pthread_self(); }, Qt::BlockingQueuedConnection);
    }
    double fakesCpuSeconds() const { return m_fakesThread ? threadCpuSeconds(m_fakesPthread) : 0.0; }
    // The processor time of the thread that wrote the last speech into the microphone.
    double speakerCpuSeconds() const { return m_speakerCpuSeconds; }

    QJsonObject grant(bool dira) const
    {
        const char *provider = dira || m_classicProtocol == Protocol::qwen ? "qwen" : "doubao";
        const QString path = dira ? QStringLiteral("/ws/omni")
                                  : (m_classicProtocol == Protocol::qwen ? QStringLiteral("/ws/asr/qwen")
                                                                        : QStringLiteral("/ws/asr/doubao"));
        const FakeRecognizerServer &server = dira ? omniServer : classicServer;
        return {{"url", server.url(path + QStringLiteral("?token=e2e&t=1"))},
                {"expiresAt", QDateTime::currentSecsSinceEpoch() + 600},
                {"provider", provider}};
    }
    void answerPolish(const QString &text, const char *action = "edit")
    {
        answerTextRequests(HttpResponse::json(200, QJsonDocument(QJsonObject{{"text", text}, {"action", action}}).toJson()));
    }
    void answerTextRequests(HttpResponse response)
    {
        backend.route("POST", "/api/text/process", [response](const HttpRequest &) { return response; });
    }

    // The hotkey (Right Ctrl) as the user presses it: through the X server.
    void pressHotkey() { keys.fakeKey(XK_Control_R, true); }
    void releaseHotkey() { keys.fakeKey(XK_Control_R, false); }
    void tapEscape()
    {
        keys.fakeKey(XK_Escape, true);
        keys.fakeKey(XK_Escape, false);
    }

    // Holds the hotkey, says `speech` into the microphone once it listens, and lets go
    // when every byte has reached the session. True when all went in.
    bool dictate(const QByteArray &speech)
    {
        pressHotkey();
        if (!waitUntil([&] { return audio.isCapturing() && driver->activeAudioPump(); })) {
            qWarning() << "no capture: mode" << int(appState.currentMode())
                       << appState.errorMessage().value_or(QString()) << "session" << driver->hasSessionTask();
            return false;
        }
        const auto pump = driver->activeAudioPump();
        const bool written = speak(speech);
        const bool taken = waitUntil([&] { return pump->acceptedBytes() >= speech.size(); });
        releaseHotkey();
        if (!written || !taken)
            qWarning() << "speech written" << written << "accepted" << pump->acceptedBytes() << "of" << speech.size()
                       << "mode" << int(appState.currentMode()) << appState.errorMessage().value_or(QString());
        return written && taken;
    }
    // Writes into the pipe microphone at a microphone's pace, from another thread, while
    // this one runs its event loop (asleep between events, as the app would be).
    bool speak(const QByteArray &speech)
    {
        QEventLoop loop;
        std::atomic_bool written{false};
        std::thread speaker([&] {
            written = writeToFifo(micFifoPath(), speech, true);
            m_speakerCpuSeconds = threadCpuSeconds();
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        speaker.join();
        return written;
    }
    // For a failure that comes while the key is held, before anything is said.
    bool pressUntilOutcome()
    {
        pressHotkey();
        const bool ended = waitUntil([&] { return driver->hasSessionTask(); }) && waitForOutcome();
        releaseHotkey();
        return ended;
    }
    // Back at rest, or a message shown.
    bool waitForOutcome()
    {
        return waitUntil(
            [&] {
                const VoiceMode mode = appState.currentMode();
                return (mode == VoiceMode::idle && !driver->hasSessionTask()) || mode == VoiceMode::error
                    || mode == VoiceMode::info;
            });
    }
    std::vector<HttpRequest> reports() const { return backend.requestsTo("/api/usage/report"); }
    // Every PCM byte the classic recogniser has received, read on the fakes' own thread.
    QByteArray classicAudio()
    {
        QByteArray heard;
        const auto read = [&] { heard = classic.audio(); };
        if (classicServer.thread() == QThread::currentThread())
            read();
        else
            QMetaObject::invokeMethod(&classicServer, read, Qt::BlockingQueuedConnection);
        return heard;
    }

    // Outside services.
    FakeHttpServer backend;
    FakeRecognizerServer classicServer;
    FakeRecognizerServer omniServer;
    RecognizerScript classic{classicServer, m_classicProtocol};
    RecognizerScript omni{omniServer, Protocol::qwenOmni};
    bool grantsAnswered = true;

    // The application, built as the composition root builds it.
    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState appState{store, loginItem, activation};
    FakeAccessTokenProvider tokens;
    APIClient api{tokens, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }}};
    LanguageConfigurationCache languages{store, api};
    // After the state it shows and before the driver that shows it.
    std::unique_ptr<ShownBubble> m_bubble;
    PromptTemplateCache templates{store, tokens, PromptTemplateCacheSettings{.baseURL = [this] { return backend.baseUrl(); }}};
    std::shared_ptr<OpenStreamCounter> microphones;
    AudioService audio{countedSystemAudio(microphones)};
    AudioInputManager audioInputs{std::make_shared<PulseAudioInputCatalog>()};
    // Both servers present certificates of the same throw-away authority.
    ProviderManager providers{api, std::make_shared<QtWebSocketFactory>(classicServer.clientSslConfiguration()), {}};
    // The hotkey's seams and the synthesiser on one connection, as the application has them.
    SystemKeyboard keyboard = systemKeyboard();
    RealDesktop desktop;
    std::shared_ptr<AccessibilityService> focusedApp{std::shared_ptr<AccessibilityService>(), &desktop.service};
    std::optional<UserProfile> profile;
    std::shared_ptr<SessionPipeline> pipeline = SessionPipeline::create(
        {focusedApp, api, templates, [this] { return profile; }, languages});
    std::unique_ptr<Orchestrator> driver = std::make_unique<Orchestrator>(OrchestratorServices{
        .appState = appState,
        .preferences = store,
        .languages = languages,
        .keyboard = keyboard.hotkeys,
        .audioService = audio,
        .audioInputManager = audioInputs,
        .providerManager = providers,
        .focusedApp = focusedApp,
        .bubble = m_bubble ? std::shared_ptr<BubblePresenter>(std::shared_ptr<BubblePresenter>(), &m_bubble->controller) : nullptr,
        .pointerLocation = {},
        .runSession = pipeline->runner(),
    });
    X11TestClient keys;

private:
    std::vector<QObject *> fakes() { return {&backend, &classicServer, &omniServer}; }
    // A QObject goes back from its own thread, and must be destroyed on the main one.
    void bringFakesBack()
    {
        if (!m_fakesThread)
            return;
        QThread *main = QThread::currentThread();
        for (QObject *fake : fakes())
            QMetaObject::invokeMethod(fake, [fake, main] { fake->moveToThread(main); }, Qt::BlockingQueuedConnection);
        m_fakesThread->quit();
        m_fakesThread->wait();
    }

    std::unique_ptr<QThread> m_fakesThread;
    pthread_t m_fakesPthread{};
    std::atomic<double> m_speakerCpuSeconds{0};
};

} // namespace Velmo::Testing
