// In-process models of the device snapshots and silent output streams, for tests: the
// snapshots come from a function the test writes, route changes are raised by hand, and
// every silent stream made is recorded. Thread-safe: the coordinator calls them on its
// own thread.
#pragma once

#include "foundation/VelmoError.h"
#include "platform/AudioRouteSnapshotProviding.h"
#include "platform/SilentOutputStream.h"

#include <QList>

#include <atomic>
#include <mutex>

namespace Velmo {

// Snapshots come from a test function keyed by call index; the route-change handler is only stored
// until raiseRouteChange calls it.
class InMemoryAudioRouteProvider final : public AudioRouteSnapshotProviding {
public:
    // `snapshots` receives the number of snapshots taken before this one.
    void setSnapshots(std::function<AudioRouteSnapshot(int)> snapshots)
    {
        std::lock_guard lock(m_mutex);
        m_snapshots = std::move(snapshots);
    }
    void setSnapshot(AudioRouteSnapshot snapshot)
    {
        // The snapshot is captured by copy, so every later call returns the same one.
        setSnapshots([snapshot](int) { return snapshot; });
    }
    int snapshotCount() const { return m_count; }
    // Calls the handler on this thread, as the listener thread would.
    void raiseRouteChange()
    {
        // The handler is copied under the lock and called after it is released, so it may call
        // snapshot or setRouteChangeHandler without deadlocking on the non-recursive mutex.
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_handler;
        }
        if (handler)
            handler();
    }

    AudioRouteSnapshot snapshot() override
    {
        std::lock_guard lock(m_mutex);
        // Counted even with no function set: the first call gets index 0, the second 1, and a
        // missing function yields a default snapshot.
        const int index = m_count++;
        return m_snapshots ? m_snapshots(index) : AudioRouteSnapshot{};
    }
    void setRouteChangeHandler(std::function<void()> handler) override
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }

private:
    std::mutex m_mutex;
    std::function<AudioRouteSnapshot(int)> m_snapshots;
    std::function<void()> m_handler;
    // Atomic so snapshotCount can read it without the lock.
    std::atomic_int m_count{0};
};

class InMemorySilentOutputStreamFactory final : public SilentOutputStreamFactory {
public:
    struct Record {
        std::uint32_t deviceID = 0;
        int starts = 0;
        int stops = 0;
        bool running = false;
    };

    // The next start fails with this error.
    void failNextStart(VelmoError error)
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->nextFailure = std::move(error);
    }
    QList<Record> streams() const
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->records;
    }
    int runningCount() const
    {
        std::lock_guard lock(m_shared->mutex);
        return int(std::count_if(m_shared->records.begin(), m_shared->records.end(), [](const Record &r) { return r.running; }));
    }

    std::unique_ptr<SilentOutputStream> makeStream(std::uint32_t deviceID) override
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->records.append(Record{deviceID});
        // Records are only appended, so a stream's index into them stays valid; the shared state
        // outlives the factory for streams still alive.
        return std::make_unique<Stream>(m_shared, int(m_shared->records.size() - 1), deviceID);
    }

private:
    struct Shared {
        std::mutex mutex;
        QList<Record> records;
        std::optional<VelmoError> nextFailure;
    };
    class Stream final : public SilentOutputStream {
    public:
        Stream(std::shared_ptr<Shared> shared, int index, std::uint32_t deviceID)
            : m_shared(std::move(shared))
            , m_index(index)
            , m_deviceID(deviceID)
        {
        }
        std::uint32_t deviceID() const override { return m_deviceID; }
        void start() override
        {
            std::lock_guard lock(m_shared->mutex);
            auto &record = m_shared->records[m_index];
            // Starting a running stream neither counts nor fails. A failed start counts a start
            // but leaves the stream stopped, so a retry counts again.
            if (record.running)
                return;
            ++record.starts;
            // The failure is cleared before the throw, so only one start fails per failNextStart.
            if (auto failure = std::exchange(m_shared->nextFailure, std::nullopt))
                throw *failure;
            record.running = true;
        }
        void stop() override
        {
            std::lock_guard lock(m_shared->mutex);
            auto &record = m_shared->records[m_index];
            // Stopping a stopped stream is not counted, so stops match successful starts.
            if (!record.running)
                return;
            ++record.stops;
            record.running = false;
        }

    private:
        std::shared_ptr<Shared> m_shared;
        int m_index;
        std::uint32_t m_deviceID;
    };

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace Velmo
