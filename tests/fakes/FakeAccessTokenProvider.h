// A scripted stand-in for the sign-in service's token calls: answers with fixed tokens,
// counts the calls and remembers the thread they ran on.
#pragma once

#include "core/AccessTokenProvider.h"

#include <QThread>

#include <atomic>

namespace Velmo::Testing {

class FakeAccessTokenProvider final : public AccessTokenProvider {
public:
    std::optional<QString> current = QStringLiteral("token-1");
    std::optional<QString> refreshed = QStringLiteral("token-2");
    std::atomic_int accessCalls = 0;
    std::atomic_int refreshCalls = 0;
    std::atomic<QThread *> calledOn = nullptr;

    QCoro::Task<std::optional<QString>> accessToken(CancellationToken) override
    {
        ++accessCalls;
        calledOn = QThread::currentThread();
        co_return current;
    }

    QCoro::Task<std::optional<QString>> refreshSession(CancellationToken) override
    {
        ++refreshCalls;
        calledOn = QThread::currentThread();
        if (refreshed)
            current = refreshed;
        co_return refreshed;
    }
};

} // namespace Velmo::Testing
