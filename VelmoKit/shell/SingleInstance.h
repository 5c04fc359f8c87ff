// One running Velmo per user: the first process listens on a local socket in the user's
// runtime folder; a later one (the desktop starts one for each callback URL it opens)
// hands its URLs to the first and exits. Only a process of the same user can connect
// (the folder and the socket are the user's alone, and each peer's user id is checked).
// URLs carry sign-in codes: they are passed on, never logged. A copy that installs itself
// over this one asks it to quit with a line no command-line argument can hold (it starts
// with a NUL byte). Main thread.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace Velmo {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // Bounds of what a peer may send: longer lines or more of them end the connection.
    static constexpr qsizetype longestUrl = 8192;
    static constexpr int mostUrls = 32;

    enum class Handover {
        delivered,  // the running instance took the URLs
        noInstance, // nobody listens: this process is the first
        noAnswer,   // something listens but did not confirm
    };

    // "<runtime folder>/<app id>/instance"; the folder is made (owner only) when missing.
    static QString socketPath(const QString &appId);
    // Sends `urls` (possibly none: then the running instance only comes to the front).
    static Handover handOver(const QString &path, const QStringList &urls, int waitMilliseconds = 3000);
    // Asks the instance listening at `path` to quit as the user would, only when that
    // instance is process `pid`. True once it confirmed the request.
    static bool requestQuit(const QString &path, qint64 pid, int waitMilliseconds = 1000);

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Listens at `path`, replacing a socket file nobody answers on. False when another
    // instance answers there, or listening fails.
    bool listen(const QString &path);
    // Stops listening, so a later start runs on its own (the installed copy, once this
    // process installed it).
    void close();

Q_SIGNALS:
    // What a later process handed over, as it sent it.
    void urlsReceived(const QStringList &urls);
    // A newer copy that installs itself asks this one to make way.
    void quitRequested();

private:
    void accept();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};

} // namespace Velmo
