#include "core/AuthHttpTransport.h"

#include "core/AuthServiceError.h"
#include "foundation/VelmoError.h"
#include "foundation/Waiter.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Velmo {

namespace {

constexpr int transferTimeoutMs = 30'000;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString encodedQuery(const QueryItems &items)
{
    QStringList parts;
    for (const auto &[name, value] : items) {
        QString part = QString::fromLatin1(QUrl::toPercentEncoding(name));
        if (value)
            part += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(*value));
        parts.append(part);
    }
    return parts.join(QLatin1Char('&'));
}

} // namespace

AuthHttpTransport::AuthHttpTransport(QUrl serviceUrl, QString anonKey)
    : m_serviceUrl(std::move(serviceUrl))
    , m_anonKey(std::move(anonKey))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

AuthHttpTransport::~AuthHttpTransport() = default;

QUrl AuthHttpTransport::url(const QString &path, const QueryItems &query) const
{
    QUrl url = m_serviceUrl;
    QString base = url.path();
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
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setTransferTimeout(transferTimeoutMs);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? m_network->sendCustomRequest(networkRequest, request.method, body)
                     : m_network->sendCustomRequest(networkRequest, request.method));
    auto tooLarge = std::make_shared<bool>(false);
    Waiter<void> finished;
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [finished] { finished.resume(); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [raw = reply.get(), tooLarge](qint64 received, qint64 total) {
                         if (received > maxReplySize || total > maxReplySize) {
                             *tooLarge = true;
                             raw->abort();
                         }
                     });
    {
        // Declared after `reply`, so it is unregistered (and any running call has ended)
        // before the reply can go.
        OnCancel onCancel(token, [finished, raw = reply.get()] {
            finished.fail(CancelledError());
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        co_await finished;
    }

    if (*tooLarge || reply->bytesAvailable() > maxReplySize)
        throw VelmoError::apiError(QStringLiteral("The authentication service sent a reply that is too large"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw VelmoError::networkError(QStringLiteral("Could not reach the authentication service: ") + reply->errorString());
    const int code = status.toInt();
    const QByteArray answer = reply->readAll();
    if (code >= 200 && code < 300)
        co_return answer;
    if (code >= 300 && code < 400)
        throw VelmoError::apiError(QStringLiteral("The authentication service answered with an unexpected redirect"));
    throw AuthServiceError::fromResponse(code, answer);
}

QJsonObject replyObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw VelmoError::apiError(QStringLiteral("The authentication service sent a reply that is not a JSON object"));
    return document.object();
}

} // namespace Velmo
