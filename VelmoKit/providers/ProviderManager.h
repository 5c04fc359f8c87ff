// Chooses and keeps the classic recogniser: asks the backend for a grant that accepts
// either classic protocol, creates the client the grant names, seeds it with that grant
// and hands the same client out for every later session. Also holds the text-processing
// service and the Rire Mode client. Owned by the session driver for the life of the
// process; bound to the main thread. Tests supply their own providers through
// ProviderParts; what they leave empty is the standard one.
#pragma once

#include "core/APIClient.h"
#include "core/RealtimeSession.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "platform/WebSocket.h"
#include "providers/ASRProvider.h"
#include "providers/LLMProvider.h"
#include "providers/OmniProvider.h"

#include <functional>
#include <memory>

namespace Velmo {

// Makes a new recogniser for a grant; fails with VelmoError when it names none it knows.
using RecognizerMaker = std::function<std::shared_ptr<ASRProvider>(const RealtimeSessionResponse &grant)>;

// What a caller (a test) supplies instead of the standard providers.
struct ProviderParts {
    std::shared_ptr<OmniProvider> omniProvider; // none: QwenOmni
    std::shared_ptr<LLMProvider> llmProvider;   // none: LLMService
    // None: DoubaoASR or QwenASR for the grant's provider ("doubao" or "qwen", exactly).
    RecognizerMaker makeRecognizer;
};

class ProviderManager final {
public:
    // `parts` left empty make the standard providers.
    ProviderManager(APIClient &backend, std::shared_ptr<WebSocketFactory> sockets, ProviderParts parts,
                    Clock &clock = Clock::system());
    ~ProviderManager();
    ProviderManager(const ProviderManager &) = delete;
    ProviderManager &operator=(const ProviderManager &) = delete;

    LLMProvider &llmService() { return *m_llmProvider; }
    const std::shared_ptr<OmniProvider> &omniProvider() const { return m_omniProvider; }
    // The resolved recogniser, or none before the first successful resolution.
    std::shared_ptr<ASRProvider> activeASR() const { return m_resolution->activeASR; }

    // The recogniser for classic sessions; concurrent callers share one resolution, and
    // cancelling any of them cancels it for all.
    QCoro::Task<std::shared_ptr<ASRProvider>> resolveASR(CancellationToken token);
    // Drops `recognizer` when it is the kept one, so that the next session resolves afresh:
    // for a recogniser whose grant can no longer be renewed.
    void forgetASR(const std::shared_ptr<ASRProvider> &recognizer);
    QCoro::Task<RealtimeSessionResponse> fetchRealtimeSession(CancellationToken token);
    // A new client for the grant, from the recogniser maker.
    std::shared_ptr<ASRProvider> makeProvider(const RealtimeSessionResponse &grant);

    // Either classic protocol; the backend picks the recogniser.
    static RealtimeSessionRequest sessionRequest();

private:
    // What a resolution records when it ends. Shared with the coroutines that resolve, so
    // that one still finishing after the manager has gone touches only this.
    struct Resolution {
        std::shared_ptr<ASRProvider> activeASR;
        TaskHandle<std::shared_ptr<ASRProvider>> inFlight;
    };

    APIClient &m_backend;
    const std::shared_ptr<LLMProvider> m_llmProvider;
    const std::shared_ptr<OmniProvider> m_omniProvider;
    const RecognizerMaker m_makeRecognizer;
    const std::shared_ptr<Resolution> m_resolution = std::make_shared<Resolution>();
};

} // namespace Velmo
