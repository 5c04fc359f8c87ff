/*
 * Sends requests to an authentication service over Qt networking as coroutines and turns each
 * reply into its body bytes or a thrown error. send builds the URL from the service path, adds the
 * key and bearer headers, and turns off caching and cookies. It then shares an Exchange with the
 * reply's signal handlers, a deadline timer and a cancellation hook. Each of these holds only a
 * weak pointer, so a callback that comes late finds nothing to act on. After the wait, flags set
 * by those callbacks decide which error is thrown, and cancelRequests ends every request at once
 * by replacing the network access manager.
 */
#include "core/AuthHttpTransport.h"

#include "core/AuthServiceError.h"
#include "core/ReplySignals.h"
#include "foundation/VelmoError.h"
#include "foundation/Executor.h"
#include "foundation/Waiter.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <utility>

namespace Velmo {

namespace {

// Passed to setTransferTimeout, so Qt aborts a reply that sends no data for 30 s. The separate
// clock deadline bounds the request as a whole.
constexpr int transferTimeoutMs = 30'000;

// What one request shares with the reply's signals and its deadline timer; deletes the
// reply (unless the network access manager already has) and stops the timer when it goes.
struct Exchange {
    explicit Exchange(Clock &clock)
        : clock(clock)
    {
    }
    // Stops the timer first so that it cannot fire against a dying exchange. reply is null if its
    // manager already deleted it.
    ~Exchange()
    {
        stopDeadline();
        if (reply)
            reply->deleteLater();
    }
    void stopDeadline()
    {
        // std::exchange clears the field before cancelling, so a second call cancels nothing.
        if (deadlineTimer)
            clock.cancelTimer(*std::exchange(deadlineTimer, std::nullopt));
    }

    Clock &clock;
    // A QPointer, so it turns null once the reply is deleted, for instance when cancelRequests
    // drops the manager.
    QPointer<QNetworkReply> reply;
    std::optional<std::uint64_t> deadlineTimer;
    bool tooLarge = false;
    bool pastDeadline = false;
};

// Connection, TLS and proxy failures, and a body Qt could not read or decode (a damaged
// or oversized gzip body) whatever status came first, 200 included. An error answer's
// status also shows as an error, and is the service's to explain.
bool isFailedTransfer(QNetworkReply::NetworkError error, const QVariant &status)
{
    if (error == QNetworkReply::NoError)
        return false;
    // Example: ContentNotFoundError (203) with status 404 gives false, because 203 is not below
    // 200 and 404 is not below 400. That reply then goes to the status handling in send.
    return int(error) < 200 || !status.isValid() || status.toInt() < 400;
}

QString encodedQuery(const QueryItems &items)
{
    QStringList parts;
    for (const auto &[name, value] : items) {
        // A name without a value yields a bare name. For example, ("a b","x&y") and ("flag", none)
        // encode to "a%20b=x%26y&flag".
        QString part = QString::fromLatin1(QUrl::toPercentEncoding(name));
        if (value)
            part += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(*value));
        parts.append(part);
    }
    return parts.join(QLatin1Char('&'));
}

std::unique_ptr<QNetworkAccessManager> makeAuthNetwork()
{
    auto network = std::make_unique<QNetworkAccessManager>();
    // Redirects are not followed, so a 3xx status reaches send and becomes an error there.
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return network;
}

} // namespace

AuthHttpTransport::AuthHttpTransport(QUrl serviceUrl, QString anonKey, Clock &clock)
    : m_serviceUrl(std::move(serviceUrl))
    , m_anonKey(std::move(anonKey))
    , m_clock(clock)
    , m_network(makeAuthNetwork())
{
}

AuthHttpTransport::~AuthHttpTransport() = default;

void AuthHttpTransport::cancelRequests()
{
    // The replies go with the network access manager that made them, each ending its
    // request as cancelled.
    m_network = makeAuthNetwork();
}

QUrl AuthHttpTransport::url(const QString &path, const QueryItems &query) const
{
    QUrl url = m_serviceUrl;
    QString base = url.path();
    // Trailing slashes are stripped so that a base of "/auth/v1/" and a path of "/token" join as
    // "/auth/v1/token" rather than with a double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    if (query.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(encodedQuery(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<QByteArray> AuthHttpTransport::send(AuthHttpRequest request, CancellationToken token)
{
    // Checked before anything is sent, so a token that is already cancelled never starts a
    // request.
    throwIfCancelled(token);
    QNetworkRequest networkRequest(url(request.path, request.query));
    networkRequest.setRawHeader("apikey", m_anonKey.toUtf8());
    networkRequest.setRawHeader("Authorization",
                                "Bearer " + (request.bearer.isEmpty() ? m_anonKey : request.bearer).toUtf8());
    networkRequest.setRawHeader("Accept", "application/json");
    QByteArray body;
    if (request.body) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        body = QJsonDocument(*request.body).toJson(QJsonDocument::Compact);
    }
    // Applied after the default headers; setRawHeader overwrites, so these can replace apikey,
    // Authorization, Accept or Content-Type.
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Nothing is loaded from or saved to the cache or the cookie jar.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setTransferTimeout(transferTimeoutMs);

    // Only the coroutine holds a strong reference. When send ends, the Exchange destructor stops
    // the timer and schedules deletion of the reply.
    auto exchange = std::make_shared<Exchange>(m_clock);
    exchange->reply = request.body ? m_network->sendCustomRequest(networkRequest, request.method, body)
                                   : m_network->sendCustomRequest(networkRequest, request.method);
    QNetworkReply *reply = exchange->reply;
    const std::weak_ptr<Exchange> weak = exchange;
    Waiter<void> finished;
    auto *replySignals = ReplySignals::watch(reply);
    replySignals->onFinished = [finished] { finished.resume(); };
    // The network access manager also deletes its replies when it cancels its requests.
    // The clock may go right after: the deadline stops now, not when this coroutine next runs.
    replySignals->onDestroyed = [finished, weak] {
        if (auto e = weak.lock())
            e->stopDeadline();
        finished.fail(CancelledError());
    };
    // Aborts as soon as either the bytes received or the announced total goes over maxReplySize.
    // Qt reports the total as -1 when it is unknown, and then only the received count matters.
    replySignals->onDownloadProgress = [weak](qint64 received, qint64 total) {
        auto e = weak.lock();
        if (e && e->reply && (received > maxReplySize || total > maxReplySize)) {
            e->tooLarge = true;
            e->reply->abort();
        }
    };
    // A reply that has already finished is not flagged. Resetting deadlineTimer keeps stopDeadline
    // from cancelling a timer that has already fired.
    exchange->deadlineTimer = m_clock.startTimer(deadline, Executor::main(), [weak] {
        auto e = weak.lock();
        if (e && e->reply && !e->reply->isFinished()) {
            e->deadlineTimer.reset();
            e->pastDeadline = true;
            e->reply->abort();
        }
    });
    {
        // The waiter fails at once, and the abort is posted to the main executor. If the exchange
        // is gone by the time the abort runs, the weak pointer makes it do nothing.
        OnCancel onCancel(token, [finished, weak] {
            finished.fail(CancelledError());
            Executor::main()->post([weak] {
                if (auto e = weak.lock(); e && e->reply)
                    e->reply->abort();
            });
        });
        co_await finished;
    }
    // A null reply here means it was deleted along with its manager.
    if (!exchange->reply)
        throw CancelledError(); // the transport went away after the reply had finished

    // Checked before the size and status because abort leaves the reply with an
    // OperationCanceledError. Only these flags tell a deadline abort or a size abort apart from
    // other failures.
    if (exchange->pastDeadline)
        throw VelmoError::networkError(
            QStringLiteral("Could not reach the authentication service: The request did not finish within %1 s.")
                .arg(deadline.count()));
    // bytesAvailable catches an oversized body that finished before any progress signal could
    // abort it.
    if (exchange->tooLarge || reply->bytesAvailable() > maxReplySize)
        throw VelmoError::apiError(QStringLiteral("The authentication service sent a reply that is too large"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status means no HTTP response arrived at all.
    if (!status.isValid())
        throw VelmoError::networkError(QStringLiteral("Could not reach the authentication service: ") + reply->errorString());
    if (isFailedTransfer(reply->error(), status))
        throw VelmoError::networkError(QStringLiteral("Could not read the authentication service's reply: ")
                                       + reply->errorString());
    const int code = status.toInt();
    const QByteArray answer = reply->readAll();
    if (code >= 200 && code < 300)
        co_return answer;
    if (code >= 300 && code < 400)
        throw VelmoError::apiError(QStringLiteral("The authentication service answered with an unexpected redirect"));
    // Any status from 400 up, and 1xx, ends up here.
    throw AuthServiceError::fromResponse(code, answer);
}

// An empty body, a JSON array or malformed text all fail here with the same apiError.
QJsonObject replyObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw VelmoError::apiError(QStringLiteral("The authentication service sent a reply that is not a JSON object"));
    return document.object();
}

} // namespace Velmo
