#include "shell/SingleInstance.h"

#include "foundation/AppLog.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace Velmo {

namespace {

// A request is URL lines followed by an empty line; the answer to a complete one is "ok".
constexpr char endOfRequest = '\n';
const QByteArray accepted = QByteArrayLiteral("ok\n");
// Arguments cannot hold a NUL byte, so no handed-over URL reads as this request.
const QByteArray quitRequestLine = QByteArrayLiteral("\0quit");

std::optional<ucred> peerCredentials(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials;
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    const std::optional<ucred> credentials = peerCredentials(socket);
    return credentials && credentials->uid == ::getuid();
}

} // namespace

QString SingleInstance::socketPath(const QString &appId)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath() + QStringLiteral("/velmo-%1").arg(::getuid());
    const QString folder = runtime + u'/' + appId;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + QStringLiteral("/instance");
}

SingleInstance::Handover SingleInstance::handOver(const QString &path, const QStringList &urls, int waitMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(waitMilliseconds))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Handover::noAnswer : Handover::noInstance;
    QByteArray request;
    for (const QString &url : urls)
        request += url.toUtf8() + endOfRequest;
    request += endOfRequest;
    socket.write(request);
    if (!socket.waitForBytesWritten(waitMilliseconds))
        return Handover::noAnswer;
    QByteArray answer;
    while (answer.size() < accepted.size() && socket.waitForReadyRead(waitMilliseconds))
        answer += socket.readAll();
    return answer == accepted ? Handover::delivered : Handover::noAnswer;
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
    while (answer.size() < accepted.size() && socket.waitForReadyRead(waitMilliseconds))
        answer += socket.readAll();
    return answer == accepted;
}

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen(const QString &path)
{
    // Listening replaces whatever file is at the path, so ask first whether someone answers
    // there; a file nobody answers on was left by a process that ended without removing it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500))
        return false;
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
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            AppLog::error(LogCategory::App, QStringLiteral("Refused a connection from another user"));
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    QStringList urls = socket->property("urls").toStringList();
    bool refused = false;
    while (!refused && socket->canReadLine()) {
        QByteArray line = socket->readLine(longestUrl + 2);
        if (!line.endsWith(endOfRequest)) {
            refused = true; // longer than any URL we take
            break;
        }
        line.chop(1);
        if (urls.isEmpty() && line == quitRequestLine) {
            // Written out now: the event loop that would send it later is about to end.
            socket->write(accepted);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT quitRequested();
            return;
        }
        if (line.isEmpty()) {
            socket->setProperty("urls", QVariant());
            socket->write(accepted);
            socket->disconnectFromServer();
            Q_EMIT urlsReceived(urls);
            return;
        }
        urls.append(QString::fromUtf8(line));
        refused = urls.size() > mostUrls;
    }
    if (refused || socket->bytesAvailable() > longestUrl) {
        AppLog::error(LogCategory::App, QStringLiteral("Refused an over-long hand-over from another Velmo process"));
        socket->abort();
        return;
    }
    socket->setProperty("urls", urls);
}

} // namespace Velmo
