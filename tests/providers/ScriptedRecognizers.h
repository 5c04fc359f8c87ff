// The three recogniser clients side by side, for tables of cases that hold for each of
// them: every client on in-memory sockets whose server side follows a small script of its
// protocol (answer the handshake, answer the end of audio with the final result "done"),
// and that can turn hostile: the opening, or every send or receive from the n-th on,
// fails with an error the socket layer chose.
#pragma once

#include "JsonEventSupport.h"

#include "fakes/DoubaoServerFrames.h"
#include "providers/DoubaoASR.h"
#include "providers/QwenASR.h"
#include "providers/QwenOmni.h"

#include <atomic>
#include <mutex>

namespace Velmo::Testing {

// The server side of one client's protocol: what it says once the socket is open and
// what it answers to one client message (the end of audio only while `answerTheEnd`).
struct ServerScript {
    std::vector<WebSocketMessage> greeting;
    std::function<std::vector<WebSocketMessage>(const WebSocketMessage &sent, bool answerTheEnd)> answer;
};

enum class HostileOperation { none, open, send, receive };

// An in-memory socket driven by a ServerScript, failing as its factory says.
class ScriptedSocket final : public WebSocket {
public:
    ScriptedSocket(ServerScript script, bool answerTheEnd, HostileOperation failing, int failFrom, std::exception_ptr error)
        : m_script(std::move(script)), m_answerTheEnd(answerTheEnd), m_failing(failing), m_failFrom(failFrom), m_error(error)
    {
        for (const auto &message : m_script.greeting)
            m_server.pushToClient(message);
    }

    void send(WebSocketMessage message, SendCompletion completion) override
    {
        if (m_failing == HostileOperation::send && ++m_sends >= m_failFrom) {
            completion(m_error);
            return;
        }
        const auto replies = m_script.answer(message, m_answerTheEnd);
        m_server.send(std::move(message), std::move(completion));
        for (const auto &reply : replies)
            m_server.pushToClient(reply);
    }
    void receive(ReceiveCompletion completion) override
    {
        if (m_failing == HostileOperation::receive && ++m_receives >= m_failFrom) {
            completion(m_error, {});
            return;
        }
        m_server.receive(std::move(completion));
    }
    void close(int code) override { m_server.close(code); }
    bool isClosed() const override { return m_server.isClosed(); }

    // The test's view of the connection: close calls, held sends, a dropped connection.
    InMemoryWebSocket &server() { return m_server; }

private:
    InMemoryWebSocket m_server;
    const ServerScript m_script;
    const bool m_answerTheEnd;
    const HostileOperation m_failing;
    const int m_failFrom;
    const std::exception_ptr m_error;
    std::atomic_int m_sends = 0;
    std::atomic_int m_receives = 0;
};

struct ScriptedSockets final : WebSocketFactory {
    ServerScript script;
    bool answerTheEnd = true;
    HostileOperation failing = HostileOperation::none;
    int failFrom = 1; // the first send or receive that fails, counted from 1
    std::exception_ptr error;

    std::shared_ptr<WebSocket> open(const WebSocketRequest &) override
    {
        if (failing == HostileOperation::open)
            std::rethrow_exception(error);
        auto socket = std::make_shared<ScriptedSocket>(script, answerTheEnd, failing, failFrom, error);
        std::lock_guard lock(m_mutex);
        m_opened.push_back(socket);
        return socket;
    }
    std::shared_ptr<ScriptedSocket> last() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened.empty() ? nullptr : m_opened.back();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ScriptedSocket>> m_opened;
};

// One client's operations as tasks on the main executor, the way the session driver calls
// them: `stop` is a classic recogniser's stop or the omni client's finishTurn, `disconnect`
// its disconnect or reset.
struct ClientCalls {
    std::function<TaskHandle<void>()> connect;
    std::function<TaskHandle<void>(QByteArray)> sendAudio;
    std::function<TaskHandle<QString>()> stop;
    std::function<TaskHandle<void>()> disconnect;
};

struct ClientKind {
    const char *name;
    std::string disconnected; // the client's own lost-connection text
    ServerScript server;
    std::vector<WebSocketMessage> finalResult; // sent unprompted: the utterance is complete
    std::function<bool(const WebSocketMessage &sent)> endsTheAudio; // the client's last request
    std::function<ClientCalls(std::shared_ptr<WebSocketFactory>, ManualClock &)> make;
};

inline RealtimeSessionFetch fixedGrant(const char *path, const char *provider, ManualClock &clock)
{
    const auto grant = grantFor(QStringLiteral("wss://127.0.0.1:9%1?token=tok&t=1").arg(QLatin1String(path)),
                                clock.now().toSecsSinceEpoch() + 3600, QLatin1String(provider));
    return [grant](CancellationToken) -> QCoro::Task<RealtimeSessionResponse> { co_return RealtimeSessionResponse(grant); };
}

template<class Client>
ClientCalls classicCalls(std::shared_ptr<WebSocketFactory> sockets, RealtimeSessionFetch grant, ManualClock &clock)
{
    auto client = Client::create(std::move(sockets), std::move(grant), clock);
    return {
        [client] { return start([client](CancellationToken t) -> QCoro::Task<void> { co_await client->connect({}, t); }); },
        [client](QByteArray packet) { return start([client, packet](CancellationToken t) { return client->sendAudio(packet, t); }); },
        [client] { return start([client](CancellationToken t) { return client->stop(t); }); },
        [client] { return start([client](CancellationToken) { return client->disconnect(); }); },
    };
}

inline ClientKind doubaoKind()
{
    namespace Server = DoubaoServer;
    auto answer = [](const WebSocketMessage &sent, bool answerTheEnd) -> std::vector<WebSocketMessage> {
        if (Server::messageType(sent.data) == 0x1)
            return {WebSocketMessage::makeBinary(Server::handshakeAccepted())};
        if (answerTheEnd && Server::isFinalFrame(sent.data))
            return {WebSocketMessage::makeBinary(Server::result(QStringLiteral("done"), true))};
        return {};
    };
    return {"Doubao ASR", "Doubao ASR WebSocket disconnected", {{}, answer},
            {WebSocketMessage::makeBinary(Server::result(QStringLiteral("done"), true))},
            [](const WebSocketMessage &sent) { return Server::isFinalFrame(sent.data); },
            [](std::shared_ptr<WebSocketFactory> sockets, ManualClock &clock) {
                return classicCalls<DoubaoASR>(std::move(sockets), fixedGrant("/ws/asr/doubao", "doubao", clock), clock);
            }};
}

inline ClientKind qwenKind()
{
    auto answer = [](const WebSocketMessage &sent, bool answerTheEnd) -> std::vector<WebSocketMessage> {
        const QString type = eventObject(sent).value("type").toString();
        if (type == "session.update")
            return {serverEvent(R"({"type":"session.updated"})")};
        if (answerTheEnd && type == "session.finish")
            return {serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"done"})"),
                    serverEvent(R"({"type":"session.finished"})")};
        return {};
    };
    return {"Qwen ASR", "Qwen ASR WebSocket disconnected", {{serverEvent(R"({"type":"session.created"})")}, answer},
            {serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"done"})"),
             serverEvent(R"({"type":"session.finished"})")},
            [](const WebSocketMessage &sent) { return eventObject(sent).value("type") == "session.finish"; },
            [](std::shared_ptr<WebSocketFactory> sockets, ManualClock &clock) {
                return classicCalls<QwenASR>(std::move(sockets), fixedGrant("/ws/asr/qwen", "qwen", clock), clock);
            }};
}

inline ClientKind omniKind()
{
    auto answer = [](const WebSocketMessage &sent, bool answerTheEnd) -> std::vector<WebSocketMessage> {
        const QString type = eventObject(sent).value("type").toString();
        if (type == "session.update")
            return {serverEvent(R"({"type":"session.updated"})")};
        if (answerTheEnd && type == "input_audio_buffer.commit")
            return {serverEvent(R"({"type":"input_audio_buffer.committed"})"),
                    serverEvent(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"done"})")};
        if (answerTheEnd && type == "response.create")
            return {serverEvent(R"({"type":"response.text.done","text":"done"})"),
                    serverEvent(R"({"type":"response.done","response":{"status":"completed"}})")};
        return {};
    };
    return {"Qwen Omni", "WebSocket disconnected", {{serverEvent(R"({"type":"session.created"})")}, answer},
            {serverEvent(R"({"type":"response.text.done","text":"done"})"),
             serverEvent(R"({"type":"response.done","response":{"status":"completed"}})")},
            [](const WebSocketMessage &sent) { return eventObject(sent).value("type") == "response.create"; },
            [](std::shared_ptr<WebSocketFactory> sockets, ManualClock &clock) -> ClientCalls {
                auto client = QwenOmni::create(std::move(sockets), fixedGrant("/ws/omni", "qwen", clock), clock);
                return {
                    [client] { return start([client](CancellationToken t) { return client->connect(QStringLiteral("Polish."), t); }); },
                    [client](QByteArray packet) { return start([client, packet](CancellationToken t) { return client->feedAudio(packet, t); }); },
                    [client] { return start([client](CancellationToken t) { return client->finishTurn(std::nullopt, t); }); },
                    [client] { return start([client](CancellationToken) { return client->reset(); }); },
                };
            }};
}

} // namespace Velmo::Testing
