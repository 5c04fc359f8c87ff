#include "core/HttpTransport.h"

#include "core/ReplySignals.h"

#include "foundation/Executor.h"
#include "foundation/Task.h"
#include "foundation/VelmoError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace Velmo {

void BackendRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[existing, existingValue] : headers) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            existingValue = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray BackendRequest::header(const QByteArray &name) const
{
    for (const auto &[existing, value] : headers)
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

enum class AbortReason { none, cancelled, timedOut, pastDeadline, tooLarge };

// What one transfer shares between the reply's signals, the timers and a cancellation
// that may arrive from any thread. Touched on the main thread only, apart from `post`s.
// Owned by the transfer's coroutine; signals and timers hold it weakly.
struct Transfer {
    explicit Transfer(Clock &clock)
        : clock(clock)
    {
    }
    ~Transfer()
    {
        stopTimers();
        if (reply)
            reply->deleteLater();
    }

    Clock &clock;
    QPointer<QNetworkReply> reply;
    AbortReason reason = AbortReason::none;
    QByteArray body;
    std::optional<std::uint64_t> idleTimer;
    std::optional<std::uint64_t> deadlineTimer;

    void abort(AbortReason why)
    {
        if (!reply || reply->isFinished() || reason != AbortReason::none)
            return;
        reason = why;
        reply->abort();
    }
    void stopTimers()
    {
        for (auto *timer : {&idleTimer, &deadlineTimer}) {
            if (*timer)
                clock.cancelTimer(**timer);
            timer->reset();
        }
    }
};

QNetworkRequest toNetworkRequest(const BackendRequest &request)
{
    QNetworkRequest network(request.url);
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    // A redirect could carry the bearer token elsewhere; it is answered as a failure status.
    network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (request.ignoreLocalCache) {
        network.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        network.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    network.setTransferTimeout(int(request.timeout.count()));
    return network;
}

// Connection, TLS and proxy failures, as opposed to an HTTP answer whose status Qt also
// reports as an error code (400 even as a protocol error).
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code >= 1 && code < 200;
}

// An error that the caller would not learn from the status: the transfer itself failed.
// Qt also reports a body it could not decode (a damaged or oversized gzip body) as a
// content error, under whatever status came first, 200 included.
bool isFailedTransfer(QNetworkReply::NetworkError error, const QVariant &status)
{
    if (error == QNetworkReply::NoError)
        return false;
    return isTransportError(error) || !status.isValid() || status.toInt() < 400;
}

QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

bool isSupportedScheme(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QCoro::Task<BackendReply> performOnMain(std::weak_ptr<QNetworkAccessManager> network, Clock &clock,
                                        BackendRequest request, CancellationToken token)
{
    throwIfCancelled(token);
    auto transfer = std::make_shared<Transfer>(clock);
    {
        const auto manager = network.lock();
        if (!manager)
            throw CancelledError();
        transfer->reply = manager->sendCustomRequest(toNetworkRequest(request), request.method, request.body);
    }
    QNetworkReply *reply = transfer->reply;

    const std::weak_ptr<Transfer> weak = transfer;
    const auto timeout = std::chrono::duration_cast<Clock::Duration>(request.timeout);
    // The idle timer starts over whenever data moves, as the platform's request timeout does.
    std::function<void()> restartTimer = [weak, &clock, timeout] {
        auto t = weak.lock();
        if (!t)
            return;
        if (t->idleTimer)
            clock.cancelTimer(*t->idleTimer);
        t->idleTimer = clock.startTimer(timeout, Executor::main(), [weak] {
            if (auto t = weak.lock()) {
                t->idleTimer.reset();
                t->abort(AbortReason::timedOut);
            }
        });
    };
    restartTimer();
    transfer->deadlineTimer = clock.startTimer(request.totalDeadline(), Executor::main(), [weak] {
        if (auto t = weak.lock()) {
            t->deadlineTimer.reset();
            t->abort(AbortReason::pastDeadline);
        }
    });

    const auto readAvailable = [weak] {
        auto t = weak.lock();
        if (!t || !t->reply)
            return;
        t->body += t->reply->read(HttpTransport::maxBodyBytes + 1 - t->body.size());
        if (t->body.size() > HttpTransport::maxBodyBytes)
            t->abort(AbortReason::tooLarge);
    };
    auto *replySignals = ReplySignals::watch(reply);
    replySignals->onMetaDataChanged = [weak] {
        auto t = weak.lock();
        if (!t || !t->reply)
            return;
        const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > HttpTransport::maxBodyBytes)
            t->abort(AbortReason::tooLarge);
    };
    replySignals->onReadyRead = [readAvailable, restartTimer] {
        restartTimer();
        readAvailable();
    };
    replySignals->onUploadProgress = restartTimer;

    Waiter<void> finished;
    replySignals->onFinished = [finished] { finished.resume(); };
    replySignals->onDestroyed = [finished] { finished.resume(); };
    {
        // Cancellation may come from any thread; the reply is only touched on the main one.
        OnCancel onCancel(token, [weak] {
            Executor::main()->post([weak] {
                if (auto t = weak.lock())
                    t->abort(AbortReason::cancelled);
            });
        });
        co_await finished;
    }
    transfer->stopTimers();
    if (!transfer->reply && transfer->reason == AbortReason::none)
        transfer->reason = AbortReason::cancelled; // the transport went away
    if (transfer->reason == AbortReason::none)
        readAvailable();

    switch (transfer->reason) {
    case AbortReason::cancelled:
        throw CancelledError();
    case AbortReason::timedOut:
        throw VelmoError::networkError(QStringLiteral("Network error: The request timed out."));
    case AbortReason::pastDeadline:
        throw VelmoError::networkError(QStringLiteral("Network error: The request did not finish within %1 s.")
                                           .arg(seconds(request.totalDeadline())));
    case AbortReason::tooLarge:
        throw VelmoError::apiError(QStringLiteral("Response too large"));
    case AbortReason::none:
        break;
    }
    // Qt's own transfer timeout ends as a cancelled reply too: still a network failure.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isFailedTransfer(reply->error(), status))
        throw VelmoError::networkError(QStringLiteral("Network error: ") + reply->errorString());

    BackendReply result;
    if (status.isValid())
        result.status = status.toInt();
    result.body = std::move(transfer->body);
    co_return result;
}

} // namespace

HttpTransport::HttpTransport(Clock &clock)
    : m_clock(clock)
    , m_network(std::make_shared<QNetworkAccessManager>())
{
    // Replies are created and read on the main thread, whoever calls.
    m_network->moveToThread(Executor::main()->thread());
}

HttpTransport::~HttpTransport() = default;

QCoro::Task<BackendReply> HttpTransport::perform(BackendRequest request, CancellationToken token)
{
    throwIfCancelled(token);
    if (!isSupportedScheme(request.url))
        throw VelmoError::networkError(QStringLiteral("Network error: unsupported URL"));
    std::weak_ptr<QNetworkAccessManager> network = m_network;
    auto task = spawnTask(Executor::main(), [network, &clock = m_clock, request = std::move(request)](CancellationToken inner) {
        return performOnMain(network, clock, request, inner);
    });
    co_return co_await awaitTask(task, token);
}

} // namespace Velmo
