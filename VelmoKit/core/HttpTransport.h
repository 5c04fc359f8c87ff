// One HTTP transfer to the backend over a QNetworkAccessManager that lives on the main
// thread: the backend client and the prompt-template cache each own one. Callers on any
// executor await it and resume there. Only http and https are spoken, redirects are not
// followed, nothing is cached, bodies are capped, and an idle timeout runs on the
// injectable clock; our own cancellation aborts the transfer and ends in CancelledError.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Velmo {

struct BackendRequest {
    QUrl url;
    QByteArray method = "GET";
    // Header fields in the order they were set; setHeader replaces an earlier value.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The transfer fails when no data moves for this long.
    std::chrono::milliseconds timeout{30000};
    // Reload from the network, never answer from or store into a local cache.
    bool ignoreLocalCache = true;

    void setHeader(const QByteArray &name, const QByteArray &value);
    // The value of `name` (compared without regard to case); empty when not set.
    QByteArray header(const QByteArray &name) const;
};

struct BackendReply {
    // The HTTP status; nullopt when the answer was not an HTTP response.
    std::optional<int> status;
    QByteArray body;
};

class HttpTransport final {
public:
    // More than this is never read from a reply body.
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

    explicit HttpTransport(Clock &clock = Clock::system());
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Performs the request. Throws CancelledError when `token` is cancelled, and
    // VelmoError::networkError ("Network error: " + description) for a transport failure
    // or time-out, VelmoError::apiError for a body over the cap, and
    // VelmoError::configMissing for a URL that is not http or https.
    QCoro::Task<BackendReply> perform(BackendRequest request, CancellationToken token);

private:
    QCoro::Task<BackendReply> performOnMain(BackendRequest request, CancellationToken token);

    Clock &m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace Velmo
