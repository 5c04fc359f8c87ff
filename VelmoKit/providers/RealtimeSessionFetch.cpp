/*
 * Fetches a realtime session grant from the backend and wraps that request as a reusable fetch
 * function.
 */
#include "providers/RealtimeSessionFetch.h"

namespace Velmo {

QCoro::Task<RealtimeSessionResponse> fetchRealtimeSession(APIClient &client, RealtimeSessionRequest request,
                                                          CancellationToken token)
{
    co_return co_await client.postJSON<RealtimeSessionResponse>(QStringLiteral("/api/realtime/session"),
                                                                std::move(request), true, std::move(token));
}

RealtimeSessionFetch realtimeSessionFetch(APIClient &client, RealtimeSessionRequest request)
{
    // `client` is captured by reference, so it must outlive the returned function. `request` is
    // held by value and copied into each call.
    return [&client, request](CancellationToken token) { return fetchRealtimeSession(client, request, token); };
}

} // namespace Velmo
