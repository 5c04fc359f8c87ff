// The private PulseAudio that scripts/test-services.sh starts (a null sink as default
// output, a pipe source as default microphone), seen and changed through pactl.
#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>

namespace Velmo::Testing {

struct TestAudioServer {
    static constexpr auto defaultSink = "velmo_null_output";
    static constexpr auto pipeMicrophone = "velmo_test_mic";

    // True when the test PulseAudio runs (test-services.sh exports its pipe only then).
    static bool isRunning();

    // Adds a null sink named `name`; the module's index, or nothing when pactl failed.
    static std::optional<int> addNullSink(const QString &name);
    static bool removeModule(int index);

    // `pactl --format=json list <what>` (e.g. "sink-inputs"); empty when pactl failed.
    static QJsonArray list(const QString &what);
};

// A null sink present for the life of the object.
class ScopedNullSink {
public:
    explicit ScopedNullSink(const QString &name);
    ~ScopedNullSink();
    ScopedNullSink(const ScopedNullSink &) = delete;
    ScopedNullSink &operator=(const ScopedNullSink &) = delete;

    bool isLoaded() const { return m_module.has_value(); }

private:
    std::optional<int> m_module;
};

} // namespace Velmo::Testing
