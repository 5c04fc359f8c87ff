// A small scripted HTTP/1.1 server on 127.0.0.1 for tests: each request is recorded
// (method, path with query, headers, body) and answered by the first matching route, or
// 404. Runs on the thread that created it (the test's main thread).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace Velmo::Testing {

struct HttpRequest {
    QByteArray method;
    QString target;            // path with query, as sent ("/api/prompt/template?task=polish")
    QString path;              // without the query
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1") + target); }
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Hold the answer: the request is recorded, nothing is sent until release() is called.
    bool hold = false;
    // Close the connection without answering (a transport failure).
    bool dropConnection = false;
    // Send no Content-Length: the body ends when the server closes the connection.
    bool closeDelimited = false;
    // Send the status and headers (with the full Content-Length) at once, then the body
    // one byte per dripByte() call: a server that keeps a transfer alive but never ends it.
    bool drip = false;

    static HttpResponse json(int status, const QByteArray &body)
    {
        return {status, body, {{"Content-Type", "application/json"}}};
    }
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>" (no trailing slash).
    QString baseUrl() const;
    quint16 port() const;

    // Routes are tried newest first; `method` empty matches any; `path` matches the path
    // without the query.
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Answers the next requests to (method, path) in order, one response each; once used
    // up the last one repeats.
    void script(const QByteArray &method, const QString &path, std::vector<HttpResponse> responses);

    const std::vector<HttpRequest> &requests() const { return m_requests; }
    std::vector<HttpRequest> requestsTo(const QString &path) const;
    std::vector<HttpRequest> requestsTo(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // Sends the answers of held requests.
    void releaseHeld();
    // Sends the next body byte of every dripping answer; the bytes sent so far in all.
    qint64 dripByte();

Q_SIGNALS:
    void requestReceived();

private:
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };
    struct Held {
        QPointer<QTcpSocket> socket;
        HttpResponse response;
    };
    struct Dripping {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpResponse &response);

    QTcpServer *m_server;
    std::vector<Route> m_routes;
    std::vector<HttpRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::vector<Held> m_held;
    std::vector<Dripping> m_dripping;
    qint64 m_dripped = 0;
};

} // namespace Velmo::Testing
