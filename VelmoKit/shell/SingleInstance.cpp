/*
 * Implements the per-user single-instance socket. The static client calls connect, check the
 * peer's user id through SO_PEERCRED, and exchange newline-ended lines. A SingleInstance object
 * listens and serves them: each connection of this user is held in m_peers with a Clock deadline
 * and read bit by bit in readFrom, which keeps the URLs read so far on the socket between
 * readyRead signals. release must run whenever a peer is done, so its timer is cancelled and the
 * count of held peers drops.
 */
#include "shell/SingleInstance.h"

#include "foundation/AppLog.h"
#include "foundation/Executor.h"
#include "shell/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace Velmo {

namespace {

// A request is URL lines followed by an empty line; the answer to a complete one is "ok",
// to one out of bounds "refused".
constexpr char endOfRequest = '\n';
// Clients compare answers whole, newline included.
const QByteArray accepted = QByteArrayLiteral("ok\n");
const QByteArray refusedAnswer = QByteArrayLiteral("refused\n");
// Arguments cannot hold a NUL byte, so no handed-over URL reads as this request.
const QByteArray quitRequestLine = QByteArrayLiteral("\0quit");

std::optional<ucred> peerCredentials(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the user and process id of the other end of a Unix socket. When the call
    // fails, callers treat the peer as not this user.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials;
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    const std::optional<ucred> credentials = peerCredentials(socket);
    return credentials && credentials->uid == ::getuid();
}

// Only these mean nobody listens at the path. Anything else (a full backlog, a timeout, no
// descriptor left) may be a running instance that is busy: its socket must stay.
bool nobodyListens(QLocalSocket::LocalSocketError error)
{
    return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
}

bool withinBounds(const QStringList &urls)
{
    // Exactly mostUrls URLs pass; one more is refused.
    if (urls.size() > SingleInstance::mostUrls)
        return false;
    return std::all_of(urls.begin(), urls.end(), [](const QString &url) {
        const QByteArray line = url.toUtf8();
        // Length is counted in UTF-8 bytes, as sent. A URL holding a newline would split into two
        // request lines.
        return line.size() <= SingleInstance::longestUrl && !line.contains(endOfRequest);
    });
}

} // namespace

QString SingleInstance::socketPath(const QString &appId)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Used when the platform reports no runtime folder.
    if (runtime.isEmpty())
        runtime = privateRuntimeFolder(QDir::tempPath());
    if (runtime.isEmpty())
        return {};
    const QString folder = runtime + u'/' + appId;
    QDir().mkpath(folder);
    // Owner-only permissions are set on every call, so an existing folder gets them too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + QStringLiteral("/instance");
}

SingleInstance::Handover SingleInstance::handOver(const QString &path, const QStringList &urls, int waitMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(waitMilliseconds))
        return nobodyListens(socket.error()) ? Handover::noInstance : Handover::noAnswer;
    // Callback URLs carry sign-in codes: only this user's own instance gets them.
    if (!peerIsThisUser(socket))
        return Handover::otherUser;
    // The running instance would refuse these after reading a bound's worth; nothing more
    // is sent.
    if (!withinBounds(urls))
        return Handover::refused;
    QByteArray request;
    for (const QString &url : urls)
        request += url.toUtf8() + endOfRequest;
    // The blank line ends the request; with no URLs the request is just "\n".
    request += endOfRequest;
    socket.write(request);
    if (!socket.waitForBytesWritten(waitMilliseconds))
        return Handover::noAnswer;
    QByteArray answer;
    // Reads until a newline arrives or a wait times out; a partial or unknown answer counts as
    // noAnswer.
    while (!answer.contains(endOfRequest) && socket.waitForReadyRead(waitMilliseconds))
        answer += socket.readAll();
    if (answer == accepted)
        return Handover::delivered;
    return answer == refusedAnswer ? Handover::refused : Handover::noAnswer;
}

bool SingleInstance::requestQuit(const QString &path, qint64 pid, int waitMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(waitMilliseconds))
        return false;
    // The listener's own process: another copy listening here is not asked.
    const std::optional<ucred> listener = peerCredentials(socket);
    if (!listener || listener->uid != ::getuid() || listener->pid != pid)
        return false;
    socket.write(quitRequestLine + endOfRequest);
    if (!socket.waitForBytesWritten(waitMilliseconds))
        return false;
    QByteArray answer;
    // Reads until as many bytes as "ok\n" arrived; anything else than exactly that is false.
    while (answer.size() < accepted.size() && socket.waitForReadyRead(waitMilliseconds))
        answer += socket.readAll();
    return answer == accepted;
}

std::optional<qint64> SingleInstance::listenerProcess(const QString &path, int waitMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(waitMilliseconds))
        return std::nullopt;
    const std::optional<ucred> listener = peerCredentials(socket);
    // Leaving without a request: the instance lets the connection go at once.
    socket.disconnectFromServer();
    if (!listener || listener->uid != ::getuid())
        return std::nullopt;
    return listener->pid;
}

SingleInstance::SingleInstance(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_server(new QLocalServer(this))
{
    // Restricts the socket file to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance()
{
    // Pending deadline timers are cancelled so none fires after destruction; the timer lambdas
    // also guard with QPointer.
    for (const std::uint64_t timer : std::as_const(m_deadlines))
        m_clock.cancelTimer(timer);
}

bool SingleInstance::listen(const QString &path)
{
    // Listening replaces whatever file is at the path, so ask first whether someone answers
    // there; only a file nobody listens on (left by a process that ended without removing
    // it) is replaced.
    QLocalSocket probe;
    probe.connectToServer(path);
    // Any connection means something answers, so this process does not listen. Only a peer of
    // another user is logged.
    if (probe.waitForConnected(500)) {
        if (!peerIsThisUser(probe))
            AppLog::error(LogCategory::App, QStringLiteral("A program of another user listens at %1").arg(path));
        return false;
    }
    if (!nobodyListens(probe.error())) {
        AppLog::error(LogCategory::App,
                      QStringLiteral("Another Velmo may be listening but cannot be reached; its socket is left in place"));
        return false;
    }
    // Removes the stale file left by a process that ended; listen would fail on it otherwise.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void SingleInstance::close()
{
    m_server->close();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Parented to this object, so held sockets go with it.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            AppLog::error(LogCategory::App, QStringLiteral("Refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        hold(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Data may already be waiting from before readyRead was connected.
        readFrom(socket);
    }
}

void SingleInstance::hold(QLocalSocket *socket)
{
    // Example: with 8 held, a ninth connection aborts the oldest. release runs first, so the
    // oldest's own handlers find nothing left to release.
    if (m_peers.size() >= mostPeers) {
        reportEviction();
        QLocalSocket *oldest = m_peers.first();
        release(oldest);
        oldest->abort();
        oldest->deleteLater();
    }
    m_peers.append(socket);
    QPointer<SingleInstance> self(this);
    QPointer<QLocalSocket> peer(socket);
    // The lambda holds guarded pointers, so a timer firing after the instance or the socket is
    // gone does nothing.
    m_deadlines.insert(socket, m_clock.startTimer(requestDeadline, Executor::main(), [self, peer] {
        if (!self || !peer)
            return;
        // Removed from m_deadlines first, so release does not cancel the timer that is running
        // now.
        self->m_deadlines.remove(peer.data());
        AppLog::error(LogCategory::App, QStringLiteral("Closed a hand-over connection that sent no request in time"));
        self->release(peer);
        peer->abort();
        peer->deleteLater();
    }));
    // Both signals may fire for one socket. A second release finds nothing to remove or cancel.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { release(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { release(socket); });
}

void SingleInstance::reportEviction()
{
    ++m_unreportedEvictions;
    const Clock::Duration now = m_clock.monotonicNow();
    // Example: evictions at 0, 3, 7 and 11 seconds. The first is logged, the next two are only
    // counted, and the one at 11 logs "(3 times since the last report)".
    if (m_lastEvictionReport && now - *m_lastEvictionReport < evictionReportInterval)
        return;
    m_lastEvictionReport = now;
    QString line = QStringLiteral("Closed the oldest of too many open hand-over connections");
    if (const int count = std::exchange(m_unreportedEvictions, 0); count > 1)
        line += QStringLiteral(" (%1 times since the last report)").arg(count);
    AppLog::error(LogCategory::App, line);
}

void SingleInstance::release(QLocalSocket *socket)
{
    m_peers.removeOne(socket);
    // take gives 0 for a socket without a timer, so 0 stands for none.
    if (const std::uint64_t timer = m_deadlines.take(socket))
        m_clock.cancelTimer(timer);
}

void SingleInstance::refuse(QLocalSocket *socket)
{
    AppLog::error(LogCategory::App, QStringLiteral("Refused an over-long hand-over from another Velmo process"));
    release(socket);
    // No more reading after the refusal; the socket is still deleted once it disconnects.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->write(refusedAnswer);
    socket->disconnectFromServer();
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // URLs read in earlier readyRead calls, stored on the socket itself.
    QStringList urls = socket->property("urls").toStringList();
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(longestUrl + 2);
        // A line cut off at the bound comes back without its newline.
        if (!line.endsWith(endOfRequest))
            return refuse(socket); // longer than any URL we take
        line.chop(1);
        // Quit counts only as the first line, before any URL.
        if (urls.isEmpty() && line == quitRequestLine) {
            release(socket);
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            // Written out now: the event loop that would send it later is about to end.
            socket->write(accepted);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT quitRequested();
            return;
        }
        if (line.isEmpty()) {
            release(socket);
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            // Drops the partial list now that the request is complete.
            socket->setProperty("urls", QVariant());
            socket->write(accepted);
            socket->disconnectFromServer();
            Q_EMIT urlsReceived(urls);
            return;
        }
        urls.append(QString::fromUtf8(line));
        if (urls.size() > mostUrls)
            return refuse(socket);
    }
    // More than longestUrl bytes still waiting without a newline is a line already too long, so it
    // is refused before it grows further.
    if (socket->bytesAvailable() > longestUrl)
        return refuse(socket);
    // Kept for the next readyRead, when the request goes on.
    socket->setProperty("urls", urls);
}

} // namespace Velmo
