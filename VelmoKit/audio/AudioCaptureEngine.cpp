#include "audio/AudioCaptureEngine.h"

#include "audio/PcmConverter.h"
#include "foundation/RunBlocking.h"
#include "foundation/VelmoError.h"

#include <atomic>

namespace Velmo {

// One open microphone with its conversion and per-buffer work. Made and destroyed on the
// sample thread; fed on the buffer thread until the stream is gone.
class AudioCaptureEngine::CaptureSession final {
public:
    CaptureSession(const AudioCaptureEngine::StartRequest &request, double preRollDuration, const Clock &clock)
        : m_delegate(preRollDuration, request.onChunk, request.onMeters, clock)
    {
    }

    void open(MicrophoneBackend &microphones, const MicrophoneDevice &device)
    {
        m_stream = microphones.open(device, [this](QByteArray bytes) { handleData(bytes); });
        m_converter.emplace(m_stream->format());
        m_hasFormat.store(true, std::memory_order_release);
    }
    void readOut() { m_stream->readOut(); }

private:
    void handleData(const QByteArray &bytes)
    {
        // Buffers that arrive while open() has not returned yet carry no format.
        if (!m_hasFormat.load(std::memory_order_acquire))
            return;
        m_delegate.handleBuffer(m_converter->convert(bytes));
    }

    CaptureSessionDelegate m_delegate;
    std::optional<PcmConverter> m_converter;
    std::atomic_bool m_hasFormat{false}; // m_converter is set
    // Last, so the stream stops before the parts it feeds go.
    std::unique_ptr<MicrophoneStream> m_stream;
};

namespace {

// The one mapping of set-up failures onto what a start's caller may see: a VelmoError or a
// cancellation. The platform's own exceptions stop here. `deviceName` is the microphone
// being opened, when there is one.
std::exception_ptr setUpFailure(std::exception_ptr error, const QString &deviceName = {})
{
    return atSubsystemEdge(error, [&deviceName](std::exception_ptr platformError) {
        try {
            std::rethrow_exception(platformError);
        } catch (const MicrophoneOpenError &openError) {
            switch (openError.reason()) {
            case MicrophoneOpenError::Reason::cannotAccessDevice:
                return VelmoError::audioSetupFailed(QStringLiteral("Cannot access input device: ") + deviceName);
            case MicrophoneOpenError::Reason::noUsableFormat:
                return VelmoError::audioSetupFailed(QStringLiteral("Cannot add audio output to capture session"));
            case MicrophoneOpenError::Reason::failedToStart:
                break;
            }
        } catch (...) {
        }
        return VelmoError::audioSetupFailed(QStringLiteral("Capture session failed to start"));
    });
}

} // namespace

AudioCaptureEngine::AudioCaptureEngine(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_captureQueue(Executor::create(QStringLiteral("Velmo.AudioService.Capture")))
    , m_sampleQueue(Executor::create(QStringLiteral("Velmo.AudioService.Samples")))
{
}

AudioCaptureEngine::~AudioCaptureEngine()
{
    // The session's Qt objects belong to the sample thread.
    if (m_captureSession)
        runBlocking(*m_sampleQueue, [this] { m_captureSession.reset(); });
}

void AudioCaptureEngine::postToCaptureQueue(std::function<void(AudioCaptureEngine &)> job)
{
    std::weak_ptr<AudioCaptureEngine> weak = weak_from_this();
    m_captureQueue->post([weak, job = std::move(job)] {
        if (auto self = weak.lock())
            job(*self);
    });
}

std::shared_ptr<BluetoothHeadsetRouteCoordinator> AudioCaptureEngine::bluetoothRouteCoordinator()
{
    std::call_once(m_coordinatorOnce, [this] {
        m_coordinator = BluetoothHeadsetRouteCoordinator::create(m_dependencies.audioRouteProvider, m_dependencies.silentOutputs,
                                                                 m_dependencies.sleeper, *m_dependencies.clock);
    });
    return m_coordinator;
}

void AudioCaptureEngine::startCaptureOnQueue(StartRequest request)
{
    const auto coordinator = bluetoothRouteCoordinator();
    std::exception_ptr failure;
    try {
        const BluetoothRoutePreparation route = runBlocking(*coordinator->queue(), [&] { return coordinator->prepare(request.source); });
        buildCaptureSession(request, route.preRollDuration);
    } catch (...) {
        failure = setUpFailure(std::current_exception());
    }
    if (failure)
        coordinator->releaseRouteImmediately();
    // Handed over only once the handler has let go of the exception: this thread must not
    // touch its reference count while the receiver may already be freeing it.
    request.onSetUpEnded(std::move(failure));
}

void AudioCaptureEngine::buildCaptureSession(const StartRequest &request, double preRollDuration)
{
    tearDownCaptureSession();

    auto &microphones = *m_dependencies.microphones;
    // A chosen device that has gone is no failure: the default input takes its place.
    std::optional<MicrophoneDevice> device;
    if (!request.source.isSystemDefault())
        device = microphones.device(request.source.uid());
    if (!device)
        device = microphones.defaultDevice();
    if (!device)
        throw VelmoError::audioSetupFailed(QStringLiteral("No microphone is available"));

    auto session = std::make_unique<CaptureSession>(request, preRollDuration, *m_dependencies.clock);
    try {
        runBlocking(*m_sampleQueue, [&] {
            try {
                session->open(microphones, *device);
            } catch (...) {
                session.reset(); // on the sample thread, like every session
                throw;
            }
        });
    } catch (...) {
        std::rethrow_exception(setUpFailure(std::current_exception(), device->name));
    }
    m_captureSession = std::move(session);
    m_captureSessionGeneration = request.generation;
}

bool AudioCaptureEngine::tearDownCaptureSession(std::optional<qint64> generation, ReadOut readOut)
{
    if (generation && m_captureSessionGeneration != generation)
        return false;
    const bool hadSession = m_captureSession != nullptr;
    if (hadSession) {
        runBlocking(*m_sampleQueue, [this, readOut] {
            if (readOut == ReadOut::first)
                m_captureSession->readOut();
            m_captureSession.reset();
        });
    }
    m_captureSessionGeneration.reset();
    return hadSession;
}

} // namespace Velmo
