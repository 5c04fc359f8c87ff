// An output stream that plays silence on one device, keeping a Bluetooth headset's output
// side running while its microphone route comes up. Made by the route coordinator through
// the factory, one at a time, and used from the coordinator's thread.
#pragma once

#include <cstdint>
#include <memory>

namespace Velmo {

class SilentOutputStream {
public:
    virtual ~SilentOutputStream() = default;
    virtual std::uint32_t deviceID() const = 0;
    // Throws VelmoError (audioSetupFailed); starting a started stream does nothing.
    virtual void start() = 0;
    // Never fails; stopping a stopped stream does nothing.
    virtual void stop() = 0;
};

class SilentOutputStreamFactory {
public:
    virtual ~SilentOutputStreamFactory() = default;
    // A new stream for the device, not yet started.
    virtual std::unique_ptr<SilentOutputStream> makeStream(std::uint32_t deviceID) = 0;
};

} // namespace Velmo
