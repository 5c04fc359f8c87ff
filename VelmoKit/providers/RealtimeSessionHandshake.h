// The opening of a JSON-event realtime session, shared by QwenASR and QwenOmni: wait for
// "session.created", send the client's "session.update", then wait for "session.updated".
// Every step has its own timeout, labelled "<client> session.created", "<client> session
// update" and "<client> session.updated".
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "platform/WebSocket.h"

#include <QCoroTask>

namespace Velmo {

// `client` is "Qwen ASR" or "Qwen Omni"; `sessionUpdate` the client's settings event.
QCoro::Task<void> openRealtimeSession(std::shared_ptr<WebSocket> socket, WebSocketMessage sessionUpdate, QString client,
                                      std::uint64_t timeoutSeconds, CancellationToken token, Clock &clock);

} // namespace Velmo
