// The public operations of a classic recogniser client (Doubao, Qwen), written once: each
// runs the client's own `...Here` step on the client's executor, so callers may call from
// any executor. The concrete client keeps its protocol in those steps and befriends this.
#pragma once

#include "providers/ASRProvider.h"
#include "providers/RealtimeClient.h"
#include "providers/SessionSeedable.h"

namespace Velmo {

template<class Client>
class RealtimeASRClient : public ASRProvider, public SessionSeedable, public RealtimeClient<Client> {
public:
    QCoro::Task<PartialTranscriptStream> connect(PartialTextCallback onPartial, CancellationToken token) override
    {
        return this->runHere(std::move(token), [onPartial](Client &client, CancellationToken inner) {
            return client.connectHere(onPartial, inner);
        });
    }
    QCoro::Task<void> sendAudio(QByteArray packet, CancellationToken token) override
    {
        return this->runHere(std::move(token), [packet](Client &client, CancellationToken inner) {
            return client.sendAudioHere(packet, inner);
        });
    }
    QCoro::Task<QString> stop(CancellationToken token) override
    {
        return this->runHere(std::move(token), [](Client &client, CancellationToken inner) { return client.stopHere(inner); });
    }
    QCoro::Task<void> disconnect() override
    {
        return this->runHere({}, [](Client &client, CancellationToken) -> QCoro::Task<void> {
            client.disconnectHere();
            co_return;
        });
    }
    QCoro::Task<void> seed(RealtimeSessionResponse session) override { return this->seedGrant(std::move(session)); }

    // The grant the next connect would use: cached while it has more than 15 s left.
    QCoro::Task<RealtimeSessionResponse> resolveSessionURL(CancellationToken token)
    {
        return this->resolveGrant(std::move(token));
    }

protected:
    using RealtimeClient<Client>::RealtimeClient;
};

} // namespace Velmo
