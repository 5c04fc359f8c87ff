// The real WebSocket behind the seam, on QWebSocket. A socket lives on the executor its
// request names, else on one shared network thread ("Velmo.WebSocket"); calls from any
// thread are posted there and completions are called from there. It keeps that executor
// alive while it lives. TLS is verified normally; tests inject a
// configuration that trusts their own throw-away certificate authority. Incoming data is
// bounded by the factory's WebSocketLimits.
#pragma once

#include "platform/WebSocket.h"

#include <QSslConfiguration>

#include <optional>

namespace Velmo {

class QtWebSocketFactory final : public WebSocketFactory {
public:
    explicit QtWebSocketFactory(std::optional<QSslConfiguration> sslConfiguration = std::nullopt,
                                WebSocketLimits limits = {});
    std::shared_ptr<WebSocket> open(const WebSocketRequest &request) override;

private:
    std::optional<QSslConfiguration> m_sslConfiguration;
    WebSocketLimits m_limits;
};

} // namespace Velmo
