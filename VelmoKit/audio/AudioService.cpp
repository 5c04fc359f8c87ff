#include "audio/AudioService.h"

#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"

#include <QPointer>

#include <atomic>

namespace Velmo {

namespace {

VelmoError serviceReleased()
{
    return VelmoError::audioSetupFailed(QStringLiteral("Audio service was released"));
}

class ReleasedGuard {
public:
    explicit ReleasedGuard(Waiter<void> completion)
        : m_completion(std::move(completion))
    {
    }
    ~ReleasedGuard()
    {
        if (m_armed)
            m_completion.fail(serviceReleased());
    }
    void disarm() { m_armed = false; }

private:
    Waiter<void> m_completion;
    std::atomic_bool m_armed{true};
};

// Posts its job to the main thread when the last holder lets go of it.
class PostedOnRelease {
public:
    explicit PostedOnRelease(std::function<void()> job)
        : m_job(std::move(job))
    {
    }
    ~PostedOnRelease()
    {
        if (m_job)
            Executor::main()->post(std::move(m_job));
    }
    PostedOnRelease(const PostedOnRelease &) = delete;
    PostedOnRelease &operator=(const PostedOnRelease &) = delete;

private:
    std::function<void()> m_job;
};

} // namespace

AudioService::AudioService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_engine(std::make_shared<AudioCaptureEngine>(std::move(dependencies)))
{
}

AudioService::~AudioService() = default;

QCoro::Task<void> AudioService::startCapture(AudioCaptureSource source, ChunkHandler onChunk, CancellationToken token)
{
    throwIfCancelled(token);
    if (m_isCapturing) {
        // Keeping the old handler would feed this dictation's audio to the previous one.
        m_runningChunkHandler->replace(std::move(onChunk));
        co_return;
    }

    const qint64 generation = ++m_captureGeneration;
    auto chunkHandler = std::make_shared<ChunkHandlerSlot>(std::move(onChunk));
    Waiter<void> completion;
    QPointer<AudioService> service(this);

    AudioCaptureEngine::StartRequest request;
    request.source = std::move(source);
    request.generation = generation;
    request.onChunk = chunkHandler;
    request.onMeters = [service, generation](float level, std::vector<float> bands) {
        Executor::main()->post([service, generation, level, bands = std::move(bands)]() mutable {
            if (service)
                service->publishMeters(level, std::move(bands), generation);
        });
    };
    // Fails the start if the set-up never runs because the service (and with it the
    // capture thread) went away first.
    auto releasedGuard = std::make_shared<ReleasedGuard>(completion);
    request.onSetUpEnded = [service, generation, chunkHandler, completion, releasedGuard](std::exception_ptr error) {
        releasedGuard->disarm();
        // The error moves on: this (capture) thread keeps no reference to it.
        Executor::main()->post([service, generation, chunkHandler, completion, error = std::move(error)] {
            if (error)
                completion.fail(error);
            else if (!service)
                completion.fail(serviceReleased());
            else
                service->completeStart(generation, chunkHandler, completion);
        });
    };
    m_engine->postToCaptureQueue([request = std::move(request)](AudioCaptureEngine &engine) mutable {
        engine.startCaptureOnQueue(std::move(request));
    });

    // Cancelling the caller abandons the start as a stop would, if it is still the newest.
    OnCancel onCancel(token, [service, generation] {
        Executor::main()->post([service, generation] {
            if (service && service->m_captureGeneration == generation)
                service->stopCapture();
        });
    });
    co_await completion;
}

void AudioService::completeStart(qint64 generation, const std::shared_ptr<ChunkHandlerSlot> &onChunk, const Waiter<void> &completion)
{
    if (generation == m_captureGeneration) {
        m_runningChunkHandler = onChunk;
        setCapturing(true);
        completion.resume();
        return;
    }
    // Overtaken by a stop or a newer start: remove this start's session, if it is still
    // there, and release the route it prepared.
    std::weak_ptr<AudioCaptureEngine> weakEngine = m_engine;
    m_engine->postToCaptureQueue([generation, weakEngine](AudioCaptureEngine &engine) {
        if (engine.tearDownCaptureSession(generation)) {
            Executor::main()->post([weakEngine] {
                if (auto engine = weakEngine.lock())
                    engine->bluetoothRouteCoordinator()->releaseRoute();
            });
        }
    });
    completion.fail(CancelledError());
}

void AudioService::stopCapture()
{
    stop(AudioCaptureEngine::ReadOut::skip, {});
}

void AudioService::finishCapture(std::function<void()> onFinished)
{
    stop(AudioCaptureEngine::ReadOut::first, std::move(onFinished));
}

void AudioService::stop(AudioCaptureEngine::ReadOut readOut, std::function<void()> onFinished)
{
    ++m_captureGeneration;
    m_runningChunkHandler.reset();
    setCapturing(false);
    setMeters(0.0f, QList<float>(10, 0.0f));
    m_engine->bluetoothRouteCoordinator()->releaseRoute();
    // Told when the tear-down has run, or when it never will because the engine went.
    const auto finished = std::make_shared<PostedOnRelease>(std::move(onFinished));
    m_engine->postToCaptureQueue([readOut, finished](AudioCaptureEngine &engine) {
        engine.tearDownCaptureSession(std::nullopt, readOut);
    });
}

void AudioService::publishMeters(float level, std::vector<float> bands, qint64 generation)
{
    if (generation != m_captureGeneration)
        return; // a stop or a newer start came in between
    setMeters(level, QList<float>(bands.begin(), bands.end()));
}

void AudioService::setMeters(float level, QList<float> bands)
{
    if (level != m_audioLevel) {
        m_audioLevel = level;
        emit audioLevelChanged();
    }
    if (bands != m_frequencyBands) {
        m_frequencyBands = std::move(bands);
        emit frequencyBandsChanged();
    }
}

void AudioService::setCapturing(bool capturing)
{
    if (capturing == m_isCapturing)
        return;
    m_isCapturing = capturing;
    emit isCapturingChanged();
}

QCoro::Task<bool> AudioService::requestPermission(MicrophonePermission &permission)
{
    co_return co_await permission.requestAccess();
}

void AudioService::openMicrophoneSettings(MicrophonePermission &permission)
{
    permission.openSettings();
}

} // namespace Velmo
