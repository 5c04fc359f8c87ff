// The worker-thread half of the capture service. It owns the capture thread
// ("Velmo.AudioService.Capture": set-up and tear-down of the session, the only place the
// session is touched) and the sample thread ("Velmo.AudioService.Samples": where the
// microphone is opened and closed). The device's buffers, their conversion, the chunk
// handler and the meters run on the buffer thread: the one the microphone hands buffers on
// (the audio client's own; the in-process model's, the sample thread). Owned by
// AudioService; work posted to it holds it weakly.
#pragma once

#include "audio/AudioCaptureSource.h"
#include "audio/BluetoothHeadsetRouteCoordinator.h"
#include "audio/CaptureSessionDelegate.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"
#include "platform/MicrophoneBackend.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace Velmo {

class AudioCaptureEngine final : public std::enable_shared_from_this<AudioCaptureEngine> {
public:
    struct Dependencies {
        std::shared_ptr<MicrophoneBackend> microphones;
        std::shared_ptr<AudioRouteSnapshotProviding> audioRouteProvider;
        std::shared_ptr<SilentOutputStreamFactory> silentOutputs;
        BluetoothHeadsetRouteCoordinator::Sleeper sleeper;
        Clock *clock = nullptr;
    };
    // What a start needs on the capture thread.
    struct StartRequest {
        AudioCaptureSource source = AudioCaptureSource::systemDefault();
        qint64 generation = 0;
        std::shared_ptr<ChunkHandlerSlot> onChunk;
        CaptureSessionDelegate::MetersHandler onMeters;
        // Called on the capture thread when the set-up has ended: null on success.
        std::function<void(std::exception_ptr)> onSetUpEnded;
    };

    explicit AudioCaptureEngine(Dependencies dependencies);
    ~AudioCaptureEngine();

    // Runs `job` on the capture thread if the engine still exists then.
    void postToCaptureQueue(std::function<void(AudioCaptureEngine &)> job);
    // Made on first use, from any thread; the same one afterwards.
    std::shared_ptr<BluetoothHeadsetRouteCoordinator> bluetoothRouteCoordinator();

    // Capture thread only.
    void startCaptureOnQueue(StartRequest request);
    // Whether a tear-down first hands on what the microphone captured up to then.
    enum class ReadOut { skip, first };
    // Capture thread only. Removes the session if no generation is given or the session is
    // that generation's; returns whether a session was removed.
    bool tearDownCaptureSession(std::optional<qint64> generation = std::nullopt, ReadOut readOut = ReadOut::skip);

private:
    class CaptureSession;
    void buildCaptureSession(const StartRequest &request, double preRollDuration);

    Dependencies m_dependencies;
    std::shared_ptr<Executor> m_captureQueue;
    std::shared_ptr<Executor> m_sampleQueue;
    std::once_flag m_coordinatorOnce;
    std::shared_ptr<BluetoothHeadsetRouteCoordinator> m_coordinator;
    // Capture thread only.
    std::unique_ptr<CaptureSession> m_captureSession;
    std::optional<qint64> m_captureSessionGeneration;
};

} // namespace Velmo
