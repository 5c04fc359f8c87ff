// The one client of the maker's backend. It owns the rules every backend request shares:
// URL joining, the 30 s timeout, no caching, the bearer token and client headers, one
// refresh and resend after a 401, the status rule, and the mapping of every failure onto
// VelmoError. Endpoint bodies belong to the callers. One shared instance, owned by the
// application for the whole process; it holds no per-request state.
#pragma once

#include "core/AccessTokenProvider.h"
#include "core/HttpTransport.h"
#include "foundation/Clock.h"
#include "foundation/VelmoError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <concepts>
#include <functional>

namespace Velmo {

struct APIClientSettings {
    // The backend base URL ("https://api.example.com"); empty when not configured.
    std::function<QString()> baseURL;
    // Sent as "X-Client-Version"; "0.0.0" when empty.
    QString clientVersion = QStringLiteral(VELMO_VERSION);
    Clock *clock = &Clock::system();
};

// A reply record: decoded from a JSON object, nullopt when it does not decode.
template<class T>
concept DecodableReply = requires(const QJsonObject &object) {
    { T::fromJson(object) } -> std::same_as<std::optional<T>>;
};

// A body record encoded as a JSON object.
template<class T>
concept EncodableBody = requires(const T &body) {
    { body.toJson() } -> std::convertible_to<QJsonObject>;
};

class APIClient final {
public:
    explicit APIClient(AccessTokenProvider &tokens, APIClientSettings settings = {});
    APIClient(const APIClient &) = delete;
    APIClient &operator=(const APIClient &) = delete;

    // The request for base URL + `path` ("/api/..." with an optional query) with every
    // shared header. Throws configMissing when the base URL is missing or the URL does
    // not parse, and "Not authenticated" when `requiresAuth` and no token is at hand.
    QCoro::Task<BackendRequest> makeRequest(QString path, QByteArray method, bool requiresAuth, CancellationToken token);

    // Performs the request and returns the body when it is a JSON object.
    QCoro::Task<QJsonObject> send(BackendRequest request, CancellationToken token);

    // Performs the request and decodes the reply record from the body.
    template<DecodableReply T>
    QCoro::Task<T> sendDecodable(BackendRequest request, CancellationToken token)
    {
        const QJsonObject object = co_await send(std::move(request), std::move(token));
        std::optional<T> value = T::fromJson(object);
        if (!value)
            throw unexpectedFormat();
        co_return std::move(*value);
    }

    // POSTs `body` as JSON to `path` and decodes the reply record.
    template<DecodableReply T, EncodableBody Body>
    QCoro::Task<T> postJSON(QString path, Body body, bool requiresAuth, CancellationToken token)
    {
        BackendRequest request = co_await makeRequest(std::move(path), "POST", requiresAuth, token);
        setJSONBody(request, body.toJson());
        co_return co_await sendDecodable<T>(std::move(request), std::move(token));
    }

    // One transfer, with the transport error mapping (cancellation stays a cancellation).
    QCoro::Task<BackendReply> data(BackendRequest request, CancellationToken token);

    // Returns for status 200; throws apiError with the body's "error" string, or
    // "Server error (<status>)".
    static void validateResponse(int status, const QByteArray &body);

    // Sets "Content-Type" "application/json" and the compact encoding of `body`.
    static void setJSONBody(BackendRequest &request, const QJsonObject &body);

private:
    static VelmoError unexpectedFormat();
    QCoro::Task<QByteArray> sendChecked(BackendRequest request, bool isRetry, CancellationToken token);

    AccessTokenProvider &m_tokens;
    APIClientSettings m_settings;
    HttpTransport m_transport;
};

} // namespace Velmo
