// One running Velmo per user: the first process listens on a local socket in the user's
// runtime folder; a later one (the desktop starts one for each callback URL it opens)
// hands its URLs to the first and exits. Only a process of the same user can connect
// (the folder and the socket are the user's alone, and each peer's user id is checked,
// the listener's too before anything is sent to it).
// A peer gets a few seconds to send its request, and only a few peers are held at once,
// so idle connections cannot use up the instance's file descriptors.
// URLs carry sign-in codes: they are passed on, never logged. A copy that installs itself
// over this one asks it to quit with a line no command-line argument can hold (it starts
// with a NUL byte). Main thread.
#pragma once

#include "foundation/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace Velmo {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // Bounds of what a peer may send: longer lines or more of them are refused.
    static constexpr qsizetype longestUrl = 8192;
    static constexpr int mostUrls = 32;
    // Peers held at once; a newer one closes the oldest.
    static constexpr int mostPeers = 8;
    // How long a peer has from connecting to the end of its request.
    static constexpr std::chrono::seconds requestDeadline{5};
    // A flood of connections logs its evictions at most once in this long, with their count.
    static constexpr std::chrono::seconds evictionReportInterval{10};

    enum class Handover {
        delivered,  // the running instance took the URLs
        noInstance, // nobody listens: this process is the first
        noAnswer,   // something listens but did not confirm
        refused,    // the running instance refused the URLs (too long or too many)
        otherUser,  // a process of another user listens there: nothing was sent to it
    };

    // "<runtime folder>/<app id>/instance"; the folder is made (owner only) when missing.
    // Without a runtime folder, one of this user's alone in the temporary folder.
    static QString socketPath(const QString &appId);
    // Sends `urls` (possibly none: then the running instance only comes to the front).
    static Handover handOver(const QString &path, const QStringList &urls, int waitMilliseconds = 3000);
    // Asks the instance listening at `path` to quit as the user would, only when that
    // instance is process `pid`. True once it confirmed the request.
    static bool requestQuit(const QString &path, qint64 pid, int waitMilliseconds = 1000);
    // The process of this user listening at `path`, whichever copy of the program it runs;
    // none when nobody of this user listens there.
    static std::optional<qint64> listenerProcess(const QString &path, int waitMilliseconds = 1000);

    explicit SingleInstance(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Listens at `path`, replacing a socket file nobody listens on. False when another
    // instance answers there or may be listening (it cannot be reached now), or listening
    // fails.
    bool listen(const QString &path);
    // Stops listening, so a later start runs on its own (the installed copy, once this
    // process installed it).
    void close();

    // Peers connected and not yet done with.
    int peerCount() const { return int(m_peers.size()); }

Q_SIGNALS:
    // What a later process handed over, as it sent it.
    void urlsReceived(const QStringList &urls);
    // A newer copy that installs itself asks this one to make way.
    void quitRequested();

private:
    void accept();
    void hold(QLocalSocket *socket);
    void release(QLocalSocket *socket);
    void readFrom(QLocalSocket *socket);
    void refuse(QLocalSocket *socket);
    void reportEviction();

    Clock &m_clock;
    QLocalServer *m_server = nullptr;
    // Oldest first, each with its deadline timer.
    QList<QLocalSocket *> m_peers;
    QHash<QLocalSocket *, std::uint64_t> m_deadlines;
    std::optional<Clock::Duration> m_lastEvictionReport;
    int m_unreportedEvictions = 0;
};

} // namespace Velmo
