/*
 * Encodes and decodes the frames DoubaoASR exchanges. build lays out the header, a big-endian size
 * and the payload for outgoing frames. read splits an incoming header into type, flags,
 * serialisation and compression, then passes the frame to readResponse or readError. A malformed,
 * truncated or unsupported server frame becomes the nothing outcome instead of throwing, except a
 * truncated one with the last flag, which still ends the utterance.
 */
#include "providers/DoubaoFrame.h"

#include "providers/Gzip.h"

#include <QJsonDocument>
#include <QStringDecoder>

namespace Velmo::DoubaoFrame {

namespace {

constexpr quint8 serialisationNone = 0x0;
constexpr quint8 serialisationJson = 0x1;
constexpr quint8 compressionNone = 0x0;
constexpr quint8 compressionGzip = 0x1;

QByteArray build(quint8 type, quint8 flags, quint8 serialisation, quint8 compression, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(8 + payload.size());
    frame.append(char(0x11));
    // The type takes the high nibble and the flags the low one: a last audio frame, type 2 with
    // flag 2, gives 0x22.
    frame.append(char((type << 4) | flags));
    // Serialisation takes the high nibble and compression the low one: raw PCM with gzip gives
    // 0x01.
    frame.append(char((serialisation << 4) | compression));
    frame.append(char(0x00));
    const auto size = quint32(payload.size());
    // The size is written most significant byte first: a 300-byte payload gives 00 00 01 2C.
    frame.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    frame.append(payload);
    return frame;
}

quint8 byteAt(const QByteArray &bytes, int index)
{
    // The cast to unsigned keeps the nibble shifts working on 0..255 instead of a negative char.
    return quint8(bytes.at(index));
}

ServerFrame nothing()
{
    return {};
}

ServerFrame readResponse(const QByteArray &frame, quint8 flags, quint8 serialisation, quint8 compression)
{
    const bool isLast = flags & lastFlag;
    // The sequence flag puts four more bytes before the size, which moves it from offset 4 to
    // offset 8.
    const qint64 sizeOffset = (flags & hasSequenceFlag) ? 8 : 4;
    const qint64 payloadStart = sizeOffset + 4;
    if (qint64(frame.size()) < payloadStart)
        return nothing();

    // The dereference holds because the length check above guarantees four bytes at sizeOffset.
    const qint64 size = *readBigEndianUInt32(frame, sizeOffset);
    // The claimed size must fit in the bytes received: a 20-byte frame without a sequence has 12
    // payload bytes, so a size of 100 fails here.
    if (size == 0 || qint64(frame.size()) - payloadStart < size)
        return isLast ? ServerFrame{ServerFrame::Kind::lastOnly, {}, true, {}} : nothing();

    QByteArray payload = frame.mid(payloadStart, size);
    if (compression == compressionGzip) {
        try {
            payload = gzipDecompress(payload);
        } catch (...) {
            // A payload that cannot be decompressed is dropped instead of failing the utterance.
            return nothing();
        }
    }
    // Only JSON payloads can carry results.
    if (serialisation != serialisationJson)
        return nothing();
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nothing();
    return {ServerFrame::Kind::result, document.object(), isLast, {}};
}

} // namespace

quint8 messageType(const QByteArray &frame)
{
    return byteAt(frame, 1) >> 4;
}

QJsonObject handshakeJson()
{
    return QJsonObject{
        {"user", QJsonObject{{"uid", "velmo-macos"}}},
        {"audio", QJsonObject{{"format", "pcm"}, {"codec", "raw"}, {"rate", 16000}, {"bits", 16}, {"channel", 1}}},
        {"request", QJsonObject{{"model_name", "bigmodel"},
                                {"enable_itn", true},
                                {"enable_punc", true},
                                {"enable_ddc", false},
                                {"result_type", "full"}}},
    };
}

QByteArray handshake()
{
    const auto json = QJsonDocument(handshakeJson()).toJson(QJsonDocument::Compact);
    // The handshake is compact JSON, gzip-compressed, with no flags.
    return build(fullClientRequest, 0, serialisationJson, compressionGzip, gzipCompress(json));
}

QByteArray audio(const QByteArray &pcm, bool last)
{
    const quint8 flags = last ? lastFlag : 0;
    // Empty PCM is not compressed: its frame carries size 0 and no payload.
    if (pcm.isEmpty())
        return build(audioOnlyRequest, flags, serialisationNone, compressionNone, {});
    return build(audioOnlyRequest, flags, serialisationNone, compressionGzip, gzipCompress(pcm));
}

ServerFrame read(const QByteArray &frame)
{
    // A frame shorter than 4 bytes has no complete header.
    if (frame.size() < 4)
        return nothing();
    const quint8 type = byteAt(frame, 1) >> 4;
    const quint8 flags = byteAt(frame, 1) & 0x0F;
    const quint8 serialisation = byteAt(frame, 2) >> 4;
    const quint8 compression = byteAt(frame, 2) & 0x0F;
    switch (type) {
    case fullServerResponse:
        return readResponse(frame, flags, serialisation, compression);
    case errorMessage:
        // An error frame's flags are ignored, and it is never marked last.
        return {ServerFrame::Kind::error, {}, false, readError(frame)};
    default:
        // Every other message type is dropped.
        return nothing();
    }
}

std::optional<QString> resultText(const QJsonObject &payload)
{
    const QJsonValue result = payload.value(QStringLiteral("result"));
    if (!result.isObject())
        return std::nullopt;
    const QJsonValue text = result.toObject().value(QStringLiteral("text"));
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

QString readError(const QByteArray &frame)
{
    // Twelve bytes cover the header, four bytes not read here and the size at offset 8; the
    // message starts at offset 12.
    if (frame.size() < 12)
        return QStringLiteral("Invalid Doubao ASR error response");
    const qint64 size = *readBigEndianUInt32(frame, 8);
    QString message = QStringLiteral("Unknown");
    // A size larger than the bytes received leaves "Unknown" instead of reading past the end.
    if (qint64(frame.size()) - 12 >= size) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = decoder.decode(QByteArrayView(frame).sliced(12, size));
        // Invalid UTF-8 also leaves "Unknown"; the stateless decoder judges this slice on its own.
        if (!decoder.hasError())
            message = decoded;
    }
    return QStringLiteral("Doubao ASR error: ") + message;
}

} // namespace Velmo::DoubaoFrame
