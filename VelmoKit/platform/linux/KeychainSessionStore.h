// The session store on the desktop's secret store (Secret Service over D-Bus, through
// qtkeychain), one entry per key under the application id as the service name. The
// insecure plain-file fallback is never used. Create and use it on the main thread.
// Destroying it ends every call still waiting with CancelledError; the secret store's
// jobs themselves run to their end and delete themselves.
#pragma once

#include "platform/SessionStore.h"

namespace Velmo {

class KeychainSessionStore final : public SessionStore {
public:
    explicit KeychainSessionStore(QString service = QStringLiteral(VELMO_APP_ID));
    ~KeychainSessionStore() override;

    QCoro::Task<std::optional<QByteArray>> read(QString key, CancellationToken token) override;
    QCoro::Task<void> write(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
    CancellationSource m_lifetime;
};

} // namespace Velmo
