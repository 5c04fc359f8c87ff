// Chooses and keeps the classic recogniser: asks the backend for a grant that accepts
// either classic protocol, creates the client the grant names, seeds it with that grant
// and hands the same client out for every later session. Also holds the text-processing
// service and the Rire Mode client. Owned by the session driver for the life of the
// process; bound to the main thread.
#pragma once

#include "core/APIClient.h"
#include "foundation/Clock.h"
#include "core/RealtimeSession.h"
#include "foundation/Task.h"
#include "platform/WebSocket.h"
#include "providers/ASRProvider.h"
#include "providers/LLMService.h"
#include "providers/OmniProvider.h"

#include <memory>

namespace Velmo {

class ProviderManager final {
public:
    // `omniProvider` is the Rire Mode client; none makes the standard one (QwenOmni).
    ProviderManager(APIClient &backend, std::shared_ptr<WebSocketFactory> sockets,
                    std::shared_ptr<OmniProvider> omniProvider, Clock &clock = Clock::system());
    ~ProviderManager();
    ProviderManager(const ProviderManager &) = delete;
    ProviderManager &operator=(const ProviderManager &) = delete;

    LLMService &llmService() { return m_llmService; }
    const std::shared_ptr<OmniProvider> &omniProvider() const { return m_omniProvider; }
    // The resolved recogniser, or none before the first successful resolution.
    std::shared_ptr<ASRProvider> activeASR() const { return m_activeASR; }

    // The recogniser for classic sessions; concurrent callers share one resolution, and
    // cancelling any of them cancels it for all.
    QCoro::Task<std::shared_ptr<ASRProvider>> resolveASR(CancellationToken token);
    QCoro::Task<RealtimeSessionResponse> fetchRealtimeSession(CancellationToken token);
    // A new client for the grant's provider ("qwen" or "doubao", exactly).
    std::shared_ptr<ASRProvider> makeProvider(const RealtimeSessionResponse &grant);

    // Either classic protocol; the backend picks the recogniser.
    static RealtimeSessionRequest sessionRequest();

private:
    QCoro::Task<std::shared_ptr<ASRProvider>> resolveOnce(CancellationToken token);

    APIClient &m_backend;
    const std::shared_ptr<WebSocketFactory> m_sockets;
    Clock &m_clock;
    LLMService m_llmService;
    const std::shared_ptr<OmniProvider> m_omniProvider;
    std::shared_ptr<ASRProvider> m_activeASR;
    TaskHandle<std::shared_ptr<ASRProvider>> m_inFlightResolve;
};

} // namespace Velmo
