// The grant request every recogniser client and the provider manager send: one POST of a
// RealtimeSessionRequest to "/api/realtime/session" through the backend client, decoded as
// a RealtimeSessionResponse. Backend errors and cancellation pass through unchanged.
#pragma once

#include "core/APIClient.h"
#include "core/RealtimeSession.h"

#include <functional>

namespace Velmo {

using RealtimeSessionFetch = std::function<QCoro::Task<RealtimeSessionResponse>(CancellationToken)>;

QCoro::Task<RealtimeSessionResponse> fetchRealtimeSession(APIClient &client, RealtimeSessionRequest request,
                                                          CancellationToken token);

// A fetch bound to `client` (which outlives every recogniser) and to one request.
RealtimeSessionFetch realtimeSessionFetch(APIClient &client, RealtimeSessionRequest request);

} // namespace Velmo
