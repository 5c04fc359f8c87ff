// The frames of the "doubao-binary-v1" protocol: a 4-byte header, a big-endian payload
// size and a gzip-compressed JSON or PCM payload. Builds the three frames the client sends
// and reads what the server sends into one of four outcomes for DoubaoASR.
// Reading never trusts a size from the peer beyond the bytes actually received.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmo::DoubaoFrame {

enum MessageType : quint8 {
    fullClientRequest = 0x1,
    audioOnlyRequest = 0x2,
    fullServerResponse = 0x9,
    errorMessage = 0xF,
};

// Flags of a server response / an audio frame.
constexpr quint8 hasSequenceFlag = 0x1;
constexpr quint8 lastFlag = 0x2;

// The message type of a received frame (byte 1, high nibble); the frame has >= 4 bytes.
quint8 messageType(const QByteArray &frame);

// The handshake JSON object announcing the audio format and the recognition options.
QJsonObject handshakeJson();
// 11 10 11 00, size, gzip of the compact handshake JSON.
QByteArray handshake();
// 11 20 01 00 (11 22 01 00 when last), size, gzip of the PCM; empty PCM is sent raw with
// size 0 (the final frame 11 22 00 00 00 00 00 00).
QByteArray audio(const QByteArray &pcm, bool last);

struct ServerFrame {
    enum class Kind {
        nothing, // dropped
        result,  // a JSON object, with the last flag
        lastOnly, // the last flag without a usable payload
        error,   // an error text
    };
    Kind kind = Kind::nothing;
    QJsonObject result;
    bool isLast = false;
    QString errorText;
};

ServerFrame read(const QByteArray &frame);
// The transcript of a result payload: "result" as an object, its "text" as a string;
// nothing when either is missing or of another type.
std::optional<QString> resultText(const QJsonObject &payload);
// "Doubao ASR error: <message>", or "Invalid Doubao ASR error response" when too short.
QString readError(const QByteArray &frame);

} // namespace Velmo::DoubaoFrame
