// The recogniser's side of each of our three realtime protocols, played on a
// FakeRecognizerServer, so that the real clients run against it as against the service:
// the session set-up is answered (or refused), the audio of every connection is collected,
// and each utterance ends the way the service ends it, with the scripted text. Set the
// fields before the client connects; everything runs on the server's thread.
#pragma once

#include "fakes/FakeRecognizerServer.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

namespace Velmo::Testing {

class RecognizerScript {
public:
    // "doubao-binary-v1", "qwen-realtime-v1" and "qwen-omni-realtime-v1".
    enum class Protocol { doubao, qwen, qwenOmni };

    // Takes over `server`'s script for as long as it lives.
    RecognizerScript(FakeRecognizerServer &server, Protocol protocol);
    ~RecognizerScript();
    RecognizerScript(const RecognizerScript &) = delete;
    RecognizerScript &operator=(const RecognizerScript &) = delete;

    // doubao/qwen: the final text of each utterance. qwenOmni: what the model heard (its
    // input transcription); when empty, the answer stands in, as the client drops the
    // answer to blank speech.
    QString transcript;
    // doubao/qwen: one is sent per audio packet received, in order, while any are left;
    // each connection starts again from the first. Doubao's carry the whole text so far.
    QStringList partials;
    // qwenOmni: the response text of each turn.
    QString answer;
    // Answers the handshake (doubao) or the session update (qwen, qwenOmni) with the
    // protocol's error instead.
    bool refuseSetup = false;

    // Every PCM byte received so far, decoded, in arrival order, over all connections.
    QByteArray audio() const { return m_audio; }
    // qwenOmni: the instructions of the last session update received.
    QString instructions() const { return m_instructions; }
    // qwenOmni: one per response request received, in order: its own instructions (the
    // turn's output-language override), or the empty text when it carried none.
    QStringList responseInstructions() const { return m_responseInstructions; }
    int connections() const { return m_server.peerCount(); }

private:
    void onConnection(FakeRecognizerPeer &peer);
    void onMessage(FakeRecognizerPeer &peer, const WebSocketMessage &message);
    void onDoubaoFrame(FakeRecognizerPeer &peer, const QByteArray &frame);
    void onJsonEvent(FakeRecognizerPeer &peer, const QJsonObject &event);
    void sendAnswer(FakeRecognizerPeer &peer);
    // The next partial for `peer`'s utterance, if any is left.
    std::optional<QString> nextPartial(const FakeRecognizerPeer &peer);

    FakeRecognizerServer &m_server;
    const Protocol m_protocol;
    QByteArray m_audio;
    QString m_instructions;
    QStringList m_responseInstructions;
    QHash<const FakeRecognizerPeer *, int> m_partialsSent;
};

} // namespace Velmo::Testing
