// Wraps a microphone backend and counts the streams it has open, so a test that stops a
// capture can wait until the capture thread has really closed the microphone before it
// starts the next one, instead of waiting a fixed slice of time.
#pragma once

#include "platform/MicrophoneBackend.h"

#include <atomic>
#include <memory>

namespace Velmo::Testing {

class OpenStreamCounter final : public MicrophoneBackend {
public:
    explicit OpenStreamCounter(std::shared_ptr<MicrophoneBackend> inner)
        : m_inner(std::move(inner))
    {
    }

    int openStreams() const { return m_open->load(); }

    std::optional<MicrophoneDevice> device(const QString &uid) override { return m_inner->device(uid); }
    std::optional<MicrophoneDevice> defaultDevice() override { return m_inner->defaultDevice(); }
    std::unique_ptr<MicrophoneStream> open(const MicrophoneDevice &device, DataHandler onData) override
    {
        auto stream = m_inner->open(device, std::move(onData));
        return std::make_unique<CountedStream>(std::move(stream), m_open);
    }

private:
    class CountedStream final : public MicrophoneStream {
    public:
        CountedStream(std::unique_ptr<MicrophoneStream> inner, std::shared_ptr<std::atomic<int>> open)
            : m_inner(std::move(inner))
            , m_open(std::move(open))
        {
            ++*m_open;
        }
        ~CountedStream() override
        {
            m_inner.reset();
            --*m_open;
        }
        PcmFormat format() const override { return m_inner->format(); }
        void readOut() override { m_inner->readOut(); }

    private:
        std::unique_ptr<MicrophoneStream> m_inner;
        std::shared_ptr<std::atomic<int>> m_open;
    };

    std::shared_ptr<MicrophoneBackend> m_inner;
    std::shared_ptr<std::atomic<int>> m_open = std::make_shared<std::atomic<int>>(0);
};

} // namespace Velmo::Testing
