// Sends large clipboard data of ours to the program that asked for it, from a thread and an
// X connection of its own, in increments (the selection protocol's INCR), each one once the
// program has taken the one before. Qt sends such data from the main thread, in increments
// as large as the X server accepts, and the main thread waits while the server takes each
// one in: a quarter of a second for a large image on a busy desktop.
//
// serve() may be called from any thread; the transfers run on the server's own thread.
#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace Velmo {

class X11SelectionServer {
public:
    // A program's request for data (an X selection request).
    struct Request {
        std::uint32_t requestor = 0;
        std::uint32_t selection = 0;
        std::uint32_t target = 0;
        std::uint32_t property = 0;
        std::uint32_t time = 0;
    };
    // Data larger than this goes in increments of this size: small enough that a write of
    // one fits the socket's buffer whatever the server is doing.
    static constexpr qsizetype incrementSize = 64 * 1024;
    // A program that takes no increment for this long has stopped reading: the rest is
    // not sent.
    static constexpr std::chrono::milliseconds stallBound{5000};

    X11SelectionServer();
    ~X11SelectionServer();
    X11SelectionServer(const X11SelectionServer &) = delete;
    X11SelectionServer &operator=(const X11SelectionServer &) = delete;

    // Whether it has a connection to the X server: until it has, and once that breaks, it
    // answers nobody.
    bool isConnected() const { return m_connected; }
    // Answers `request` with `data`, of the type the program asked for.
    void serve(const Request &request, QByteArray data);

private:
    struct Transfers;

    void run();

    std::mutex m_mutex;
    std::deque<std::pair<Request, QByteArray>> m_queue;
    bool m_stopping = false;
    std::atomic<bool> m_connected = false;
    // Wakes the thread from its wait for the X server (an eventfd).
    int m_wake = -1;
    std::thread m_thread;
};

} // namespace Velmo
