// The session driver on the model keyboard, the in-memory microphone behind the real audio
// service, the real pump and AppState, the provider manager with recording fakes over the
// fake backend, and a session body the tests script: it waits at the gates the test holds.
#pragma once

#include "audio/AudioInputManager.h"
#include "audio/AudioService.h"
#include "core/APIClient.h"
#include "core/AppState.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "foundation/Executor.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryAudioRoute.h"
#include "platform/InMemoryKeyboard.h"
#include "platform/InMemoryLoginItem.h"
#include "platform/InMemoryMicrophoneBackend.h"
#include "platform/InMemoryWebSocket.h"
#include "providers/ProviderManager.h"
#include "session/Orchestrator.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Velmo::Testing {

// A point a scripted step waits at until the test opens it. Open at first unless held.
class Gate {
public:
    void hold() { m_open = false; }
    void open()
    {
        m_open = true;
        for (const auto &waiter : std::exchange(m_waiting, {}))
            waiter.resume();
    }
    bool hasWaiters() const { return waiting() > 0; }
    // Steps still waiting here (not cancelled).
    int waiting() const
    {
        return int(std::count_if(m_waiting.begin(), m_waiting.end(), [](const auto &w) { return !w.isDone(); }));
    }
    // Ends with CancelledError when `token` is cancelled first.
    QCoro::Task<void> pass(CancellationToken token)
    {
        if (m_open)
            co_return;
        Waiter<void> waiter;
        m_waiting.push_back(waiter);
        OnCancel cancel(token, [waiter] { waiter.fail(CancelledError()); });
        co_await waiter;
    }
    // A careless step that does not listen for cancellation.
    QCoro::Task<void> passIgnoringCancellation() { return pass({}); }

private:
    bool m_open = true;
    std::vector<Waiter<void>> m_waiting;
};

// Sending one packet of audio, on the pump's consumer thread: the test makes it fail, or
// stall (as a socket that takes nothing more) until it lets it go or the send is cancelled.
class AudioSending {
public:
    void failWith(std::exception_ptr failure)
    {
        const std::lock_guard lock(m_lock);
        m_failure = std::move(failure);
    }
    void stall()
    {
        const std::lock_guard lock(m_lock);
        m_stall = true;
    }
    void letGo()
    {
        const std::lock_guard lock(m_lock);
        m_stall = false;
        m_changed.notify_all();
    }
    // A send is waiting in a stall.
    bool isStalled() const
    {
        const std::lock_guard lock(m_lock);
        return m_stalledSends > 0;
    }
    void pass(const CancellationToken &token)
    {
        const OnCancel wake(token, [this] {
            const std::lock_guard lock(m_lock);
            m_changed.notify_all();
        });
        std::unique_lock lock(m_lock);
        ++m_stalledSends;
        m_changed.wait(lock, [&] { return !m_stall || token.stop_requested(); });
        --m_stalledSends;
        if (token.stop_requested())
            throw CancelledError();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stall = false;
    int m_stalledSends = 0;
    std::exception_ptr m_failure;
};

struct FakeFocusedApp final : FocusedAppReader {
    std::optional<QString> selection;
    // The selection comes straight from the accessibility tree; otherwise it is copied.
    bool selectionInTree = false;
    FocusedContext context{{"appName", "Editor"}, {"bundleId", "org.example.editor"}};
    Gate treeRead; // the accessibility tree's answer, which comes first
    Gate copyPath; // the slow selection read through the clipboard
    QCoro::Task<std::optional<QString>> getSelectedText(CancellationToken token,
                                                        std::function<void()> beforeSlowRead) override
    {
        co_await treeRead.pass(token);
        if (selectionInTree)
            co_return std::optional<QString>(selection);
        if (beforeSlowRead)
            beforeSlowRead();
        co_await copyPath.pass(token);
        // Copies: QCoro moves from a non-const lvalue that is co_returned, members included.
        co_return std::optional<QString>(selection);
    }
    FocusedContext captureContext() override { return context; }
};

struct FakeBubble final : BubblePresenter {
    QStringList calls;
    void show(QPoint) override { calls << "show"; }
    void hide() override { calls << "hide"; }
    void hideImmediately() override { calls << "hideNow"; }
};

// A recogniser the tests script: each step waits at its gate, may fail, and records what
// it was given.
struct RecordingRecognizer final : ASRProvider {
    int connects = 0;
    int stops = 0;
    // Also counted on the pump's consumer thread, when a failed send closes the recogniser.
    std::atomic<int> disconnects = 0;
    Gate connecting;
    Gate stopping;
    Gate disconnecting;
    std::exception_ptr connectFailure;
    std::exception_ptr stopFailure;
    QString transcript;
    PartialTextCallback onPartial;
    QString name() const override { return QStringLiteral("doubao"); }
    QCoro::Task<PartialTranscriptStream> connect(PartialTextCallback partial, CancellationToken token) override
    {
        ++connects;
        co_await connecting.pass(token);
        if (connectFailure)
            std::rethrow_exception(connectFailure);
        onPartial = std::move(partial);
        co_return PartialTranscriptStream::finished();
    }
    AudioSending sending;
    QCoro::Task<void> sendAudio(QByteArray packet, CancellationToken token) override
    {
        sending.pass(token);
        // The pump's consumer runs off the main thread; the tests read this once drained.
        const std::lock_guard lock(m_receivedLock);
        m_received += packet;
        co_return;
    }
    QByteArray received()
    {
        const std::lock_guard lock(m_receivedLock);
        return m_received;
    }
    QCoro::Task<QString> stop(CancellationToken token) override
    {
        ++stops;
        co_await stopping.pass(token);
        if (stopFailure)
            std::rethrow_exception(stopFailure);
        co_return QString(transcript);
    }
    QCoro::Task<void> disconnect() override
    {
        co_await disconnecting.passIgnoringCancellation();
        ++disconnects;
    }

private:
    std::mutex m_receivedLock;
    QByteArray m_received;
};

struct RecordingOmni final : OmniProvider {
    // Also counted on the pump's consumer thread, when a failed send resets the model.
    std::atomic<int> resets = 0;
    int connects = 0;
    Gate prefetching;
    Gate connecting;
    Gate answering;
    std::exception_ptr prefetchFailure;
    std::exception_ptr connectFailure;
    std::exception_ptr finishFailure;
    QString instructions;
    QString answer;
    QList<std::optional<OutputLanguageOption>> languageOverrides;
    QString name() const override { return QStringLiteral("qwen-omni"); }
    QCoro::Task<RealtimeSessionResponse> realtimeSession(CancellationToken token) override
    {
        co_await prefetching.pass(token);
        if (prefetchFailure)
            std::rethrow_exception(prefetchFailure);
        co_return RealtimeSessionResponse{};
    }
    QCoro::Task<void> connect(QString text, CancellationToken token) override
    {
        ++connects;
        co_await connecting.pass(token);
        if (connectFailure)
            std::rethrow_exception(connectFailure);
        instructions = text;
    }
    AudioSending sending;
    QCoro::Task<void> feedAudio(QByteArray packet, CancellationToken token) override
    {
        sending.pass(token);
        const std::lock_guard lock(m_fedLock);
        m_fed += packet;
        co_return;
    }
    QByteArray fed()
    {
        const std::lock_guard lock(m_fedLock);
        return m_fed;
    }
    QCoro::Task<QString> finishTurn(std::optional<OutputLanguageOption> languageOverride, CancellationToken token) override
    {
        languageOverrides << languageOverride;
        co_await answering.pass(token);
        if (finishFailure)
            std::rethrow_exception(finishFailure);
        co_return QString(answer);
    }
    QCoro::Task<void> reset() override
    {
        ++resets;
        co_return;
    }

private:
    std::mutex m_fedLock;
    QByteArray m_fed;
};

// Everything but the test framework, so that benchmarks build the same driver. The audio
// service runs on the in-memory microphone unless other capture dependencies are given.
class SessionDriverRig {
public:
    using Body = std::function<QCoro::Task<void>(OrchestratorRef, SessionRequest, CancellationToken)>;

    ManualClock clock;
    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState appState{store, loginItem, activation};
    FakeHttpServer backend;
    FakeAccessTokenProvider tokens;
    APIClient api{tokens, APIClientSettings{.baseURL = [this] { return backend.baseUrl(); }, .clock = &clock}};
    LanguageConfigurationCache languages{store, api, clock};
    std::shared_ptr<InMemoryKeyboard> keyboard = InMemoryKeyboard::create();
    std::shared_ptr<InMemoryMicrophoneBackend> microphones = std::make_shared<InMemoryMicrophoneBackend>();
    AudioService audio;
    std::shared_ptr<InMemoryAudioInputCatalog> catalog = std::make_shared<InMemoryAudioInputCatalog>();
    AudioInputManager audioInputs{catalog};
    std::shared_ptr<RecordingRecognizer> recognizer = std::make_shared<RecordingRecognizer>();
    std::shared_ptr<RecordingOmni> omni = std::make_shared<RecordingOmni>();
    ProviderManager providers{api, std::make_shared<InMemoryWebSocketFactory>(),
                              ProviderParts{.omniProvider = omni,
                                            .makeRecognizer = [this](const RealtimeSessionResponse &) { return recognizer; }},
                              clock};
    std::shared_ptr<FakeFocusedApp> focusedApp = std::make_shared<FakeFocusedApp>();
    std::shared_ptr<FakeBubble> bubble = std::make_shared<FakeBubble>();

    // The scripted session body: the recogniser is resolved at `resolution`, recording
    // begins, the release is awaited, and the text is written at `polish`; then the
    // session ends the ordinary way. Every step re-checks its session first.
    Gate resolution;
    Gate polish;
    QList<SessionRequest> requests;
    Body body = [this](OrchestratorRef self, SessionRequest request, CancellationToken token) {
        return scriptedSession(self, request, token);
    };
    std::unique_ptr<Orchestrator> driver;

    explicit SessionDriverRig(std::optional<AudioService::Dependencies> capture = std::nullopt)
        : audio(capture.value_or(AudioService::Dependencies{microphones, std::make_shared<InMemoryAudioRouteProvider>(),
                                                             std::make_shared<InMemorySilentOutputStreamFactory>(),
                                                             [](double) {}, &clock}))
    {
        const QList<AudioInputDescription> devices{{"usb-a", "Mic A"}, {"usb-b", "Mic B"}};
        catalog->setDevices(devices);
        catalog->setDefaultInput(devices[0]);
        microphones->setDevices({{{"usb-a", "Mic A"}}, {{"usb-b", "Mic B"}}}, QStringLiteral("usb-a"));
        answerGrants(false);
        driver = std::make_unique<Orchestrator>(OrchestratorServices{
            .appState = appState,
            .preferences = store,
            .languages = languages,
            .keyboard = keyboard->platform(),
            .audioService = audio,
            .audioInputManager = audioInputs,
            .providerManager = providers,
            .focusedApp = focusedApp,
            .bubble = bubble,
            .pointerLocation = [] { return QPoint(100, 200); },
            .runSession =
                [this](OrchestratorRef self, SessionRequest request, CancellationToken token) {
                    requests.append(request);
                    return body(self, request, token);
                },
            .clock = &clock,
        });
    }

    ~SessionDriverRig()
    {
        driver.reset();
        audio.stopCapture();
        // A capture still being set up reports back to the main thread later: wait for it
        // here, so nothing of this test is left queued for the next one.
        for (const SessionRequest &request : std::as_const(requests))
            waitUntil([&] { return request.captureStart.isFinished(); });
        // A start that never reached a session body (a refused selection) is waited for too:
        // the capture thread and the main thread trade what is still between them, so no
        // start is left queued on the capture thread when the service goes.
        for (int round = 0; round < 3; ++round) {
            auto drained = std::make_shared<bool>(false);
            Executor::afterQueuedWork([drained] { Executor::main()->post([drained] { *drained = true; }); });
            waitUntil([drained] { return *drained; });
            settle();
        }
        // The capture closes its stream on the thread that feeds it, after the buffers
        // already queued there: none of them runs once the clock and the service are gone.
        waitUntil([&] { return microphones->liveStreamCount() == 0; });
        settle();
    }

    // The backend grants the Doubao recogniser; `held` keeps the answer until releaseHeld().
    void answerGrants(bool held)
    {
        backend.route("POST", "/api/realtime/session", [this, held](const HttpRequest &) {
            const QJsonObject grant{{"url", "wss://asr.test/ws/asr/doubao?token=a&t=1"},
                                    {"expiresAt", clock.now().toSecsSinceEpoch() + 600},
                                    {"provider", "doubao"}};
            HttpResponse response = HttpResponse::json(200, QJsonDocument(grant).toJson());
            response.hold = held;
            return response;
        });
    }

    static QCoro::Task<void> scriptedSession(OrchestratorRef self, SessionRequest request, CancellationToken token,
                                             Gate *resolution, Gate *polish)
    {
        const QUuid id = request.sessionID;
        auto live = [&] {
            const auto driver = self.lock();
            return driver && !token.stop_requested() && (*driver)->isLive(id) ? *driver : nullptr;
        };
        co_await resolution->pass(token);
        if (Orchestrator *driver = live()) {
            request.lifecycle->beginRecording();
            if (!request.lifecycle->isReleased())
                driver->appState().setCurrentMode(VoiceMode::listening);
        } else {
            co_return;
        }
        co_await request.lifecycle->waitForRelease();
        if (!live())
            co_return;
        request.lifecycle->beginFinalizing();
        co_await polish->pass(token);
        if (Orchestrator *driver = live())
            driver->endSession(id);
    }
    QCoro::Task<void> scriptedSession(OrchestratorRef self, SessionRequest request, CancellationToken token)
    {
        return scriptedSession(self, std::move(request), token, &resolution, &polish);
    }

    // The hotkey (Right Ctrl in the default mode) and the session keys, each followed by
    // the main thread's posted work.
    void pressHotkey()
    {
        keyboard->press(PhysicalKey::rightControl);
        settle();
    }
    void releaseHotkey()
    {
        keyboard->release(PhysicalKey::rightControl);
        settle();
    }
    void tapEscape()
    {
        keyboard->tap(PhysicalKey::escape);
        settle();
    }
    void advance(double seconds)
    {
        settle();
        clock.advanceSeconds(seconds);
        settle();
    }
    // Feeds the microphone once the capture runs and waits until the pump has taken it all.
    void speak(qsizetype bytes) { speak(QByteArray(bytes, '\x01')); }
    void speak(const QByteArray &speech)
    {
        ASSERT_TRUE(waitUntil([&] { return audio.isCapturing(); })) << "the capture never started";
        const auto pump = driver->activeAudioPump();
        const qint64 before = pump->acceptedBytes();
        microphones->deliver(speech);
        ASSERT_TRUE(waitUntil([&] { return pump->acceptedBytes() >= before + speech.size(); }));
    }
    VoiceSessionLifecycle::Phase phase() const { return driver->activeLifecycle()->phase(); }
    void resolveRecognizer()
    {
        ASSERT_TRUE(finish(start([this](CancellationToken token) { return providers.resolveASR(token); })).take());
    }
};

class SessionDriverTest : public ::testing::Test, public SessionDriverRig {};

} // namespace Velmo::Testing
