// Opens the microphone and turns it into 16 kHz mono 16-bit chunks handed to a callback as
// they arrive, and publishes the overlay's meters (smoothed level, ten spectrum bands). The
// session driver makes one and keeps it for the life of the process; its methods and
// properties belong to the main thread.
#pragma once

#include "audio/AudioCaptureEngine.h"
#include "audio/AudioCaptureSource.h"
#include "foundation/Cancellation.h"
#include "foundation/Waiter.h"
#include "platform/MicrophonePermission.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

namespace Velmo {

class AudioService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(float audioLevel READ audioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(QList<float> frequencyBands READ frequencyBands NOTIFY frequencyBandsChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)

public:
    using Dependencies = AudioCaptureEngine::Dependencies;

    static constexpr double targetSampleRate = 16000.0;

    explicit AudioService(Dependencies dependencies, QObject *parent = nullptr);
    ~AudioService() override;

    float audioLevel() const { return m_audioLevel; }
    QList<float> frequencyBands() const { return m_frequencyBands; }
    bool isCapturing() const { return m_isCapturing; }

    // Opens the source and calls `onChunk` on the capture's buffer thread for every chunk,
    // from the moment the capture runs until it is torn down (possibly a little after
    // stopCapture). Ends with success, a VelmoError, or CancelledError when a stop or a
    // newer start overtook it (cancelling `token` stops it the same way). While a capture
    // already runs, it succeeds at once and the running capture delivers to `onChunk` from
    // then on.
    QCoro::Task<void> startCapture(AudioCaptureSource source, ChunkHandler onChunk, CancellationToken token = {});
    // Returns at once; the meters drop to zero immediately.
    void stopCapture();
    // Stops as stopCapture() does, but the chunk handler first gets every buffer the
    // microphone captured up to the call, including what the audio server still held.
    // `onFinished` then runs on the main thread (also when the service went first).
    void finishCapture(std::function<void()> onFinished);

    static QCoro::Task<bool> requestPermission(MicrophonePermission &permission);
    static void openMicrophoneSettings(MicrophonePermission &permission);

    std::shared_ptr<BluetoothHeadsetRouteCoordinator> bluetoothRouteCoordinator() { return m_engine->bluetoothRouteCoordinator(); }

signals:
    void audioLevelChanged();
    void frequencyBandsChanged();
    void isCapturingChanged();

private:
    void completeStart(qint64 generation, const std::shared_ptr<ChunkHandlerSlot> &onChunk, const Waiter<void> &completion);
    void publishMeters(float level, std::vector<float> bands, qint64 generation);
    void setMeters(float level, QList<float> bands);
    void setCapturing(bool capturing);
    void stop(AudioCaptureEngine::ReadOut readOut, std::function<void()> onFinished);

    std::shared_ptr<AudioCaptureEngine> m_engine;
    float m_audioLevel = 0.0f;
    QList<float> m_frequencyBands = QList<float>(10, 0.0f);
    bool m_isCapturing = false;
    // Raised by every start that proceeds and by every stop: the newest intent.
    qint64 m_captureGeneration = 0;
    std::shared_ptr<ChunkHandlerSlot> m_runningChunkHandler;
};

} // namespace Velmo
