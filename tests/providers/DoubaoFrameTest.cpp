// Golden bytes of the binary recogniser frames. gzip payloads are compared by
// decompressing them, never by their compressed bytes.
#include "fakes/DoubaoServerFrames.h"
#include "foundation/VelmoError.h"
#include "providers/DoubaoFrame.h"
#include "providers/Gzip.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmo;
using Kind = DoubaoFrame::ServerFrame::Kind;
using Velmo::Testing::DoubaoServer::bigEndian;
using Velmo::Testing::DoubaoServer::response;

namespace {

// Appends each int as one char, so values above 0x7F such as 0x8B are written as plain numbers and
// keep only their low byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(DoubaoFrame, HandshakeIsTheGzippedCompactOptionsObject)
{
    const QByteArray frame = DoubaoFrame::handshake();
    EXPECT_EQ(frame.left(4), bytes({0x11, 0x10, 0x11, 0x00}));
    // The big-endian size at offset 4 counts only the payload, so it equals the frame length less
    // the 4 header bytes and the 4 size bytes: a 60-byte frame must declare 52.
    EXPECT_EQ(*readBigEndianUInt32(frame, 4), quint32(frame.size() - 8));
    const QByteArray payload = frame.mid(8);
    // The payload starts with gzip's magic and deflate-method bytes, so the options object is
    // compressed rather than sent as text.
    EXPECT_EQ(payload.left(3), bytes({0x1F, 0x8B, 0x08}));

    const QByteArray text = gzipDecompress(payload);
    // Having no space shows the JSON was written compact; the object comparison below then ignores
    // key order.
    EXPECT_FALSE(text.contains(' ')) << text.constData();
    EXPECT_EQ(QJsonDocument::fromJson(text).object(),
              QJsonDocument::fromJson(R"({"user":{"uid":"velmo-macos"},
                 "audio":{"format":"pcm","codec":"raw","rate":16000,"bits":16,"channel":1},
                 "request":{"model_name":"bigmodel","enable_itn":true,"enable_punc":true,"enable_ddc":false,"result_type":"full"}})")
                  .object());
}

TEST(DoubaoFrame, AudioFramesCompressPcmAndTheFinalFrameIsEightBytes)
{
    const QByteArray silence(4096, '\0');
    const QByteArray frame = DoubaoFrame::audio(silence, false);
    EXPECT_EQ(frame.left(4), bytes({0x11, 0x20, 0x01, 0x00}));
    EXPECT_EQ(*readBigEndianUInt32(frame, 4), quint32(frame.size() - 8));
    EXPECT_EQ(frame.mid(8, 3), bytes({0x1F, 0x8B, 0x08}));
    // The 4096 zero bytes are checked after decompressing them, because the compressed bytes
    // themselves are not fixed.
    EXPECT_EQ(gzipDecompress(frame.mid(8)), silence);

    // With no audio there is no gzip stream at all, so the frame is the 4 header bytes and a zero
    // size, 8 bytes in all; only the second header byte tells the final frame from the others.
    EXPECT_EQ(DoubaoFrame::audio({}, true), bytes({0x11, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(DoubaoFrame::audio({}, false), bytes({0x11, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // A final frame that carries data is still compressed, with the same third header byte as a
    // non-final frame that has data.
    const QByteArray lastWithData = DoubaoFrame::audio("pcm", true);
    EXPECT_EQ(lastWithData.left(4), bytes({0x11, 0x22, 0x01, 0x00}));
    EXPECT_EQ(gzipDecompress(lastWithData.mid(8)), "pcm");
}

TEST(DoubaoFrame, ServerFramesReadToTheirOutcome)
{
    const QByteArray result = R"({"result":{"text":"hello"}})";
    const QByteArray gzResult = gzipCompress(result);
    // Keeps only the first 40 compressed bytes. gzipDecompress gives back a prefix for a cut
    // stream (see the next test), and that prefix is not valid JSON, so the case below expects
    // nothing.
    const QByteArray truncatedGzip = gzipCompress(QByteArray(R"({"result":{"text":")") + QByteArray(2000, 'a') + "\"}}").left(40);
    struct Case {
        const char *name;
        QByteArray frame;
        Kind kind;
        // Defaults to false, so only the cases that expect a final frame set it.
        bool isLast = false;
    };
    // When the last flag is set but the payload cannot be taken, because its size is 0 or runs
    // past the frame, the frame reads as lastOnly so the caller still learns the stream ended. A
    // payload that can be taken but fails to decode reads as nothing with isLast false, even when
    // flagged last.
    const Case cases[] = {
        {"gzip JSON result", response(0x0, 0x11, gzResult), Kind::result},
        {"raw JSON result", response(0x0, 0x10, result), Kind::result},
        {"last result", response(0x2, 0x11, gzResult), Kind::result, true},
        {"sequence number, size at 8, payload at 12", response(0x1, 0x11, gzResult), Kind::result},
        {"sequence number and last", response(0x3, 0x11, gzResult), Kind::result, true},
        {"bytes after the payload ignored", response(0x0, 0x10, result) + "trailing", Kind::result},
        {"header byte 0 never examined", bytes({0x42}) + response(0x0, 0x10, result).mid(1), Kind::result},
        {"size 0 with last flag", response(0x2, 0x11, {}), Kind::lastOnly, true},
        {"size 0 without flag", response(0x0, 0x11, {}), Kind::nothing},
        {"declared size beyond the frame, last", response(0x2, 0x11, gzResult, 9999), Kind::lastOnly, true},
        {"declared size beyond the frame", response(0x0, 0x11, gzResult, 9999), Kind::nothing},
        {"declared size 4 GiB - 1", response(0x2, 0x11, gzResult, 0xFFFFFFFF), Kind::lastOnly, true},
        {"raw serialisation dropped even when last", response(0x2, 0x01, gzResult), Kind::nothing},
        {"JSON that is not an object", response(0x2, 0x10, "[1,2]"), Kind::nothing},
        {"not JSON", response(0x2, 0x10, "hello"), Kind::nothing},
        {"not gzip", response(0x2, 0x11, "hello"), Kind::nothing},
        {"truncated gzip", response(0x0, 0x11, truncatedGzip), Kind::nothing},
        {"too short for the size", bytes({0x11, 0x93, 0x11, 0x00, 0, 0, 0, 1, 0, 0}), Kind::nothing},
        {"three bytes", bytes({0x11, 0x90, 0x11}), Kind::nothing},
        {"unknown type", bytes({0x11, 0xB0, 0x11, 0x00, 0, 0, 0, 0}), Kind::nothing},
        {"error type", Velmo::Testing::DoubaoServer::error("boom"), Kind::error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = DoubaoFrame::read(c.frame);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.isLast, c.isLast);
        // Only result cases carry a parsed object, so only they check the text inside it.
        if (c.kind == Kind::result)
            EXPECT_EQ(read.result.value("result").toObject().value("text").toString(), "hello");
    }
}

TEST(DoubaoFrame, TruncatedGzipYieldsWhatWasDecodedSoFar)
{
    QByteArray words;
    // (i * 7919) % 26 varies the letters so the text does not compress to almost nothing, and
    // halving the compressed bytes still leaves data to decode; for example, i = 1 gives 7919 % 26
    // = 15, which is 'p'.
    for (int i = 0; i < 5000; ++i)
        words.append(char('a' + (i * 7919) % 26));
    const QByteArray original = QByteArray(R"({"result":{"text":")") + words + "\"}}";
    QByteArray compressed = gzipCompress(original);
    compressed.chop(compressed.size() / 2);
    const QByteArray partial = gzipDecompress(compressed);
    EXPECT_FALSE(partial.isEmpty());
    EXPECT_LT(partial.size(), original.size());
    // The cut stream yields a prefix of the original instead of an error, so callers must treat
    // the partial result as possibly incomplete.
    EXPECT_TRUE(original.startsWith(partial));
}

TEST(DoubaoFrame, DecompressionStopsAtItsLimit)
{
    // One byte more than the limit, all 'a', compresses to under 64 KiB, yet decompressing it must
    // throw rather than grow without bound.
    const QByteArray bomb = gzipCompress(QByteArray(gzipDecompressLimit + 1, 'a'));
    EXPECT_LT(bomb.size(), 64 * 1024);
    EXPECT_THROW(gzipDecompress(bomb), VelmoError);
    const QByteArray oversized = QByteArray(R"({"result":{"text":")") + QByteArray(gzipDecompressLimit, 'a') + "\"}}";
    // The JSON wrapper pushes this payload past the limit. read catches the throw and returns
    // nothing, even though the last flag is set.
    const auto read = DoubaoFrame::read(response(0x2, 0x11, gzipCompress(oversized)));
    EXPECT_EQ(read.kind, Kind::nothing);
}

TEST(DoubaoFrame, ErrorFramesReadTheirMessage)
{
    struct Case {
        const char *name;
        QByteArray frame;
        QString text;
    };
    // A 12-byte frame with size 0 gives an empty message, while 11 bytes is too short for the
    // header and size. A message that is bad UTF-8, cut inside a character or declared longer than
    // the frame becomes "Unknown".
    const Case cases[] = {
        {"message", Velmo::Testing::DoubaoServer::error("quota exceeded"), "Doubao ASR error: quota exceeded"},
        {"UTF-8 message", Velmo::Testing::DoubaoServer::error("配额"), QString::fromUtf8("Doubao ASR error: 配额")},
        {"12 bytes, size 0", Velmo::Testing::DoubaoServer::error({}), "Doubao ASR error: "},
        {"11 bytes", Velmo::Testing::DoubaoServer::error({}).left(11), "Invalid Doubao ASR error response"},
        {"invalid UTF-8", Velmo::Testing::DoubaoServer::error(bytes({0xC3, 0x28})), "Doubao ASR error: Unknown"},
        {"cut inside a character", Velmo::Testing::DoubaoServer::error(QByteArray("ab\xE4\xBD")), "Doubao ASR error: Unknown"},
        {"declared size beyond the frame", Velmo::Testing::DoubaoServer::error("abc", 4), "Doubao ASR error: Unknown"},
        {"declared size 4 GiB - 1", Velmo::Testing::DoubaoServer::error("abc", 0xFFFFFFFF), "Doubao ASR error: Unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DoubaoFrame::readError(c.frame), c.text);
        // read still classifies each of these frames as an error, even when readError cannot
        // recover the message.
        EXPECT_EQ(DoubaoFrame::read(c.frame).kind, Kind::error);
    }
}

TEST(Gzip, ReadBigEndianUInt32ChecksItsBounds)
{
    const QByteArray b = bytes({0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(readBigEndianUInt32(b, 0), 0x01020304u);
    EXPECT_EQ(readBigEndianUInt32(b, 1), 0x02030405u);
    // Offset 2 of five bytes would need bytes 2 through 5, so it fails. The negative offset and
    // the maximum qint64 offset must also fail rather than wrap around when offset + 4 is
    // computed.
    EXPECT_EQ(readBigEndianUInt32(b, 2), std::nullopt);
    EXPECT_EQ(readBigEndianUInt32(b, -1), std::nullopt);
    EXPECT_EQ(readBigEndianUInt32(b, std::numeric_limits<qint64>::max()), std::nullopt);
}
