// Another program holding the X11 clipboard, on a connection and a thread of its own: it
// lists its formats and sends their data (large data in increments, as the selection
// protocol has it, at once or each after a pause, as a slow but steady program would),
// or plays an owner that has stopped answering after listing its formats, one that hangs
// in the middle of a read, or one that never answers at all.
#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Velmo::Testing {

class ScriptedClipboardOwner {
public:
    enum class Answers {
        everything,
        formatsOnly,
        // Sends every format but the last; asked for that one, it stops answering anything.
        hangsAtTheLast,
        // Answers everything, the first request only after `busyFor` (a busy program).
        everythingOnceIdle,
        nothing
    };
    // How long a busy owner takes to its first answer.
    static constexpr std::chrono::milliseconds busyFor{700};
    // Data larger than this goes in increments of this size.
    static constexpr qsizetype incrementSize = 64 * 1024;

    // Takes the clipboard (or the selection named `selection`: "PRIMARY") with `formats`
    // (target name and bytes).
    ScriptedClipboardOwner(QList<std::pair<QByteArray, QByteArray>> formats, Answers answers,
                           std::chrono::milliseconds incrementPause = {},
                           const QByteArray &selection = QByteArrayLiteral("CLIPBOARD"));
    ~ScriptedClipboardOwner();
    ScriptedClipboardOwner(const ScriptedClipboardOwner &) = delete;
    ScriptedClipboardOwner &operator=(const ScriptedClipboardOwner &) = delete;

    // Whether the server made it the clipboard's owner.
    bool ownsTheClipboard() const { return m_owns; }
    // Data requests it has seen (not counting the format list).
    int dataRequests() const { return m_dataRequests; }
    // Requests for the data of the format named `target`.
    int requestsFor(const QByteArray &target) const;

private:
    // A transfer in increments: where it goes and how much is sent.
    struct Increments {
        QByteArray data;
        xcb_atom_t type;
        qsizetype sent = 0;
    };

    void run();
    void answer(const xcb_selection_request_event_t &request);
    void sendNextIncrement(xcb_window_t requestor, xcb_atom_t property);
    void notify(const xcb_selection_request_event_t &request, xcb_atom_t property);
    xcb_atom_t atom(const QByteArray &name);

    QList<std::pair<QByteArray, QByteArray>> m_formats;
    Answers m_answers;
    std::chrono::milliseconds m_incrementPause;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Increments> m_increments;
    std::atomic<bool> m_owns = false;
    std::atomic<int> m_dataRequests = 0;
    mutable std::mutex m_requestsLock;
    std::map<QByteArray, int> m_requestsByTarget;
    std::atomic<bool> m_stop = false;
    bool m_hung = false;
    bool m_answeredOnce = false;
    std::thread m_thread;
};

} // namespace Velmo::Testing
