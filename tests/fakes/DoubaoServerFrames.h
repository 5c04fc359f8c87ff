// Frames a "doubao-binary-v1" server sends, for fake servers, tests and fuzz seeds:
// results (gzip JSON, optionally with a sequence number) and error messages.
#pragma once

#include "providers/Gzip.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace Velmo::Testing::DoubaoServer {

inline QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    out[0] = char(value >> 24);
    out[1] = char(value >> 16);
    out[2] = char(value >> 8);
    out[3] = char(value);
    return out;
}

// A full server response (type 0x9). `flags` 0x1 adds a sequence number, 0x2 marks the
// last response; `serialisationCompression` is byte 2; `declaredSize` overrides the size.
inline QByteArray response(int flags, int serialisationCompression, const QByteArray &payload,
                           std::optional<quint32> declaredSize = {})
{
    QByteArray frame;
    frame.append(char(0x11)).append(char(0x90 | flags)).append(char(serialisationCompression)).append(char(0));
    if (flags & 0x1)
        frame += bigEndian(7);
    frame += bigEndian(declaredSize.value_or(quint32(payload.size())));
    return frame + payload;
}

// A gzip JSON result carrying `text`.
inline QByteArray result(const QString &text, bool last = false, bool withSequence = false)
{
    const QJsonObject object{{"result", QJsonObject{{"text", text}}}};
    const int flags = (last ? 0x2 : 0) | (withSequence ? 0x1 : 0);
    return response(flags, 0x11, gzipCompress(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// The reply that accepts a handshake.
inline QByteArray handshakeAccepted()
{
    return response(0x0, 0x11, gzipCompress("{}"));
}

// An error message (type 0xF) with `message` as UTF-8.
inline QByteArray error(const QByteArray &message, std::optional<quint32> declaredSize = {})
{
    QByteArray frame;
    frame.append(char(0x11)).append(char(0xF0)).append(char(0x10)).append(char(0));
    return frame + bigEndian(45000001) + bigEndian(declaredSize.value_or(quint32(message.size()))) + message;
}

inline int messageType(const QByteArray &frame)
{
    return frame.size() >= 4 ? quint8(frame[1]) >> 4 : -1;
}

inline bool isFinalFrame(const QByteArray &frame)
{
    return frame == QByteArray("\x11\x22\x00\x00\x00\x00\x00\x00", 8);
}

} // namespace Velmo::Testing::DoubaoServer
