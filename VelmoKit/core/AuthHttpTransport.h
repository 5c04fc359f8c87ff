// HTTP to the hosted authentication service for AuthServiceClient: builds the URL and the
// "apikey" / "Authorization" headers, sends on the main thread's network access manager
// and turns every answer that is not a 2xx into a VelmoError. Replies are capped in size,
// redirects are never followed and nothing is cached or sent with cookies. A request
// fails after 30 s without data and after a total deadline on the injectable clock.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Velmo {

using QueryItems = QList<QPair<QString, std::optional<QString>>>;

struct AuthHttpRequest {
    QByteArray method;
    QString path; // "/auth/v1/token"
    QueryItems query;
    std::optional<QJsonObject> body;
    // The user's access token; without one the public client key stands in.
    QString bearer;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class AuthHttpTransport final {
public:
    static constexpr qint64 maxReplySize = 1024 * 1024;
    // The service answers within seconds; a request still running after twice its 30 s
    // silence timeout is a server dripping bytes to keep it open.
    static constexpr std::chrono::seconds deadline{60};

    AuthHttpTransport(QUrl serviceUrl, QString anonKey, Clock &clock);
    ~AuthHttpTransport();

    // The service URL joined with `path` and `query` (each value percent-encoded).
    QUrl url(const QString &path, const QueryItems &query) const;

    // The body of a 2xx answer. Throws VelmoError networkError when the service was not
    // reached, its reply could not be read or decoded, or the deadline passed;
    // AuthServiceError for its error answers, apiError for a redirect or an oversized
    // reply, and CancelledError when `token` is cancelled (the request is aborted) or the
    // transport is destroyed meanwhile.
    QCoro::Task<QByteArray> send(AuthHttpRequest request, CancellationToken token);

    // Ends every request on its way at once: each ends with CancelledError and none of
    // them touches the clock again. Later requests are sent as usual.
    void cancelRequests();

private:
    QUrl m_serviceUrl;
    QString m_anonKey;
    Clock &m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// The reply as a JSON object; throws VelmoError apiError for anything else.
QJsonObject replyObject(const QByteArray &body);

} // namespace Velmo
