#include "providers/ProviderManager.h"

#include "foundation/VelmoError.h"
#include "providers/DoubaoASR.h"
#include "providers/LLMService.h"
#include "providers/QwenASR.h"
#include "providers/QwenOmni.h"
#include "providers/RealtimeSessionFetch.h"
#include "providers/SessionSeedable.h"

namespace Velmo {

namespace {

RecognizerMaker standardRecognizerMaker(APIClient &backend, std::shared_ptr<WebSocketFactory> sockets, Clock &clock)
{
    return [&backend, sockets, &clock](const RealtimeSessionResponse &grant) -> std::shared_ptr<ASRProvider> {
        if (grant.provider == QLatin1String("qwen"))
            return QwenASR::create(sockets, backend, clock);
        if (grant.provider == QLatin1String("doubao"))
            return DoubaoASR::create(sockets, backend, clock);
        throw VelmoError::asrFailed(QStringLiteral("Unsupported realtime provider"));
    };
}

// Fetches a grant, makes the recogniser it names and seeds it. Holds nothing of the
// manager, which may go while this runs (its going cancels `token`).
QCoro::Task<std::shared_ptr<ASRProvider>> resolveOnce(APIClient &backend, RecognizerMaker makeRecognizer,
                                                      CancellationToken token)
{
    const RealtimeSessionResponse grant =
        co_await fetchRealtimeSession(backend, ProviderManager::sessionRequest(), token);
    // The grant may have arrived just before the caller gave up (or the manager went).
    throwIfCancelled(token);
    auto recognizer = makeRecognizer(grant);
    // The first connect then reuses this grant while more than 15 s of it are left.
    if (auto seedable = std::dynamic_pointer_cast<SessionSeedable>(recognizer)) {
        co_await seedable->seed(grant);
        throwIfCancelled(token);
    }
    co_return recognizer;
}

} // namespace

ProviderManager::ProviderManager(APIClient &backend, std::shared_ptr<WebSocketFactory> sockets, ProviderParts parts,
                                 Clock &clock)
    : m_backend(backend)
    , m_llmProvider(parts.llmProvider ? std::move(parts.llmProvider) : std::make_shared<LLMService>(backend))
    , m_omniProvider(parts.omniProvider ? std::move(parts.omniProvider) : QwenOmni::create(sockets, backend, clock))
    , m_makeRecognizer(parts.makeRecognizer ? std::move(parts.makeRecognizer)
                                            : standardRecognizerMaker(backend, sockets, clock))
{
}

ProviderManager::~ProviderManager()
{
    // A resolution still running ends cancelled; it and its callers record their end in
    // the shared Resolution only, never in the manager.
    m_resolution->inFlight.cancel();
}

RealtimeSessionRequest ProviderManager::sessionRequest()
{
    return {QStringLiteral("classic_asr"), {QStringLiteral("doubao-binary-v1"), QStringLiteral("qwen-realtime-v1")}};
}

QCoro::Task<RealtimeSessionResponse> ProviderManager::fetchRealtimeSession(CancellationToken token)
{
    co_return co_await Velmo::fetchRealtimeSession(m_backend, sessionRequest(), std::move(token));
}

std::shared_ptr<ASRProvider> ProviderManager::makeProvider(const RealtimeSessionResponse &grant)
{
    return m_makeRecognizer(grant);
}

QCoro::Task<std::shared_ptr<ASRProvider>> ProviderManager::resolveASR(CancellationToken token)
{
    // Nothing of the manager is touched after the first suspension: it may be gone by then.
    const auto resolution = m_resolution;
    // Copies: QCoro moves from any non-const lvalue handed to co_return.
    if (resolution->activeASR)
        co_return std::shared_ptr<ASRProvider>(resolution->activeASR);

    bool started = false;
    if (!resolution->inFlight.isValid() || resolution->inFlight.isFinished()) {
        auto resolve = [backend = &m_backend, makeRecognizer = m_makeRecognizer](CancellationToken inner) {
            return resolveOnce(*backend, makeRecognizer, inner);
        };
        resolution->inFlight = spawnTask(Executor::main(), std::move(resolve));
        started = true;
    }
    const auto task = resolution->inFlight;
    std::shared_ptr<ASRProvider> recognizer;
    std::exception_ptr failure;
    try {
        recognizer = co_await awaitTask(task, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the caller that started the resolution records its end; joiners change nothing.
    if (started && resolution->inFlight == task) {
        resolution->inFlight = {};
        if (!failure)
            resolution->activeASR = recognizer;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return recognizer;
}

void ProviderManager::forgetASR(const std::shared_ptr<ASRProvider> &recognizer)
{
    if (recognizer && m_resolution->activeASR == recognizer)
        m_resolution->activeASR.reset();
}

} // namespace Velmo
