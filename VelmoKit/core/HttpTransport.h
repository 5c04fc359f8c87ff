// One HTTP transfer to the backend over a QNetworkAccessManager that lives on the main
// thread: the backend client and the prompt-template cache each own one. Callers on any
// executor await it and resume there. Only http and https are spoken, redirects are not
// followed, nothing is cached, bodies are capped, and an idle timeout and a total deadline
// run on the injectable clock; our own cancellation, or the transport going away, aborts
// the transfer and ends in CancelledError.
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
    // The transfer fails when it has not ended after this long, however steadily data
    // trickles in. Unset: twice `timeout`. The backend answers in one piece once it has
    // worked out the answer, and that wait is already bounded by `timeout`; twice that
    // leaves a slow network room while a server dripping a byte now and then cannot hold
    // the caller for ever.
    std::optional<std::chrono::milliseconds> deadline;
    // Reload from the network, never answer from or store into a local cache.
    bool ignoreLocalCache = true;

    std::chrono::milliseconds totalDeadline() const { return deadline.value_or(2 * timeout); }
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

    // Performs the request. Throws CancelledError when `token` is cancelled or the
    // transport is destroyed meanwhile, and VelmoError::networkError ("Network error: " +
    // description) for a transport failure, a body Qt could not decode (even under a 2xx
    // status), the idle timeout or the deadline, VelmoError::apiError for a body over the
    // cap, and VelmoError::configMissing for a URL that is not http or https.
    QCoro::Task<BackendReply> perform(BackendRequest request, CancellationToken token);

private:
    Clock &m_clock;
    // Shared only so that transfers not yet started can tell it has gone.
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace Velmo
