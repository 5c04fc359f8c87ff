/*
 * Serves test HTTP requests over plain TCP on a loopback port the system picks. The constructor
 * accepts connections, and onReadyRead buffers each socket's bytes until a whole request (headers
 * plus a Content-Length body) has arrived, records it, picks a handler from m_routes and passes
 * its response to answer. answer writes the response at once, aborts the connection, or drips the
 * body through dripByte; held responses instead wait in m_held until releaseHeld. Several requests
 * arriving on one keep-alive connection are parsed in turn from the same buffer. Everything runs
 * from Qt signals on the owning thread, so none of the state is locked.
 */
#include "fakes/FakeHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace Velmo::Testing {

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, which port() reads back; the tests cannot run
    // without it, so failure ends the process.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several queued connections, so the loop drains
        // them all.
        while (auto *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The buffer is keyed by the raw socket pointer, so it is removed before the
                // socket is deleted and its address can be reused.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeHttpServer::~FakeHttpServer() = default;

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.push_back({method, path, std::move(handler)});
}

void FakeHttpServer::script(const QByteArray &method, const QString &path, std::vector<HttpResponse> responses)
{
    // The queue and the position live behind shared pointers because the lambda is not mutable, so
    // ++*next can still change them between calls. With three responses, the fourth and later
    // calls get index min(3, 2) = 2, the last one.
    auto queue = std::make_shared<std::vector<HttpResponse>>(std::move(responses));
    auto next = std::make_shared<size_t>(0);
    route(method, path, [queue, next](const HttpRequest &) {
        const size_t index = std::min(*next, queue->size() - 1);
        ++*next;
        return (*queue)[index];
    });
}

std::vector<HttpRequest> FakeHttpServer::requestsTo(const QString &path) const
{
    std::vector<HttpRequest> matching;
    for (const auto &request : m_requests)
        if (request.path == path)
            matching.push_back(request);
    return matching;
}

std::vector<HttpRequest> FakeHttpServer::requestsTo(const QByteArray &method, const QString &path) const
{
    std::vector<HttpRequest> matching = requestsTo(path);
    // Filtering the path matches by method keeps the requests in the order they arrived.
    std::erase_if(matching, [&](const HttpRequest &request) { return request.method != method; });
    return matching;
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Handles pipelined requests: after one request is cut from the front, the rest of the buffer
    // is parsed again. The loop returns once no complete request remains, and the partial bytes
    // stay buffered for the next readyRead.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting on '\n' and trimming each line also removes the '\r' of CRLF line ends.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = QString::fromUtf8(requestLine.value(1));
        // For the target "/a?b=1", target keeps the query and path becomes "/a".
        request.path = request.target.section(QLatin1Char('?'), 0, 0);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            // colon > 0 skips lines that have no header name; a repeated header replaces the
            // earlier value in the hash.
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing or unreadable Content-Length gives 0, so such a request is taken as having no
        // body.
        const int length = request.header("content-length").toInt();
        // With the header ending at offset 100 and a length of 20, 124 bytes are needed; fewer
        // means waiting for more data.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        // The request is recorded before routing, so unmatched and held requests also appear in
        // requests().
        m_requests.push_back(request);
        HttpResponse response{404, R"({"error":"not found"})", {{"Content-Type", "application/json"}}};
        // Walking backwards makes the newest matching route win, so a test can override an earlier
        // route for the same path.
        for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
            if ((it->method.isEmpty() || it->method == request.method) && it->path == request.path) {
                response = it->handler(request);
                break;
            }
        }
        // Emitted after the handler has run, so a waiting test sees the request and any state the
        // handler changed.
        Q_EMIT requestReceived();
        if (response.hold) {
            // The socket is kept in a QPointer, so a socket deleted in the meantime reads as null
            // and answer() skips it.
            m_held.push_back({socket, response});
            continue;
        }
        answer(socket, response);
    }
}

void FakeHttpServer::answer(QTcpSocket *socket, const HttpResponse &response)
{
    if (!socket)
        return;
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    bool hasType = false;
    for (const auto &[name, value] : response.headers) {
        // The header name is compared case-insensitively, so a handler's own content type is not
        // doubled by the JSON default.
        hasType = hasType || name.toLower() == "content-type";
        out += name + ": " + value + "\r\n";
    }
    if (!hasType)
        out += "Content-Type: application/json\r\n";
    // Without a Content-Length the client can only find the end of the body by the close, hence
    // "Connection: close" and the disconnect after writing.
    if (response.closeDelimited) {
        out += "Connection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    // The headers announce the full length, but the body goes out one byte per dripByte call, so
    // the client keeps waiting for the rest.
    if (response.drip) {
        socket->write(out);
        m_dripping.push_back({socket, response.body});
        return;
    }
    out += response.body;
    socket->write(out);
}

qint64 FakeHttpServer::dripByte()
{
    // Sends one byte to each dripping answer per call and skips answers that are finished or whose
    // socket is gone; m_dripped counts the bytes over all answers and calls.
    for (auto &dripping : m_dripping) {
        if (dripping.socket && !dripping.rest.isEmpty()) {
            dripping.socket->write(dripping.rest.left(1));
            dripping.rest.remove(0, 1);
            ++m_dripped;
        }
    }
    return m_dripped;
}

void FakeHttpServer::releaseHeld()
{
    auto held = std::move(m_held);
    // A moved-from vector is only valid with unspecified contents, so clear() guarantees m_held
    // starts empty while the loop works on its own copy.
    m_held.clear();
    for (auto &h : held) {
        h.response.hold = false;
        answer(h.socket, h.response);
    }
}

} // namespace Velmo::Testing
