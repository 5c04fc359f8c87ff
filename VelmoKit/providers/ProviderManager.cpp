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
    // A resolution still running must not come back to a manager that is gone.
    m_inFlightResolve.cancel();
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
    // Copies: QCoro moves from any non-const lvalue handed to co_return.
    if (m_activeASR)
        co_return std::shared_ptr<ASRProvider>(m_activeASR);

    bool started = false;
    if (!m_inFlightResolve.isValid() || m_inFlightResolve.isFinished()) {
        auto resolve = [this](CancellationToken inner) { return resolveOnce(inner); };
        m_inFlightResolve = spawnTask(Executor::main(), std::move(resolve));
        started = true;
    }
    const auto task = m_inFlightResolve;
    std::shared_ptr<ASRProvider> recognizer;
    std::exception_ptr failure;
    try {
        recognizer = co_await awaitTask(task, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the caller that started the resolution records its end; joiners change nothing.
    if (started && m_inFlightResolve == task) {
        m_inFlightResolve = {};
        if (!failure)
            m_activeASR = recognizer;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return recognizer;
}

QCoro::Task<std::shared_ptr<ASRProvider>> ProviderManager::resolveOnce(CancellationToken token)
{
    const RealtimeSessionResponse grant = co_await fetchRealtimeSession(token);
    auto recognizer = makeProvider(grant);
    // The first connect then reuses this grant while more than 15 s of it are left.
    if (auto seedable = std::dynamic_pointer_cast<SessionSeedable>(recognizer))
        co_await seedable->seed(grant);
    co_return recognizer;
}

} // namespace Velmo
