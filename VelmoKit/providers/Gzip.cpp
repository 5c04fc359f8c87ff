#include "providers/Gzip.h"

#include "foundation/VelmoError.h"

#include <zlib.h>

#include <limits>

namespace Velmo {

namespace {
constexpr int gzipWindowBits = 15 + 16;       // 15-bit window, gzip wrapper
constexpr int detectHeaderWindowBits = 15 + 32; // 15-bit window, zlib or gzip header
constexpr uInt inflateWindow = 65536;

QString withResult(const char *prefix, int result)
{
    return QString::fromLatin1(prefix) + QString::number(result);
}

// One deflate state per thread, reset for each payload: a fresh one allocates and clears a
// few hundred kilobytes, which cost more than compressing a 4,096-byte audio packet. The
// fastest level: audio packets shrink nearly as much as at the default, in less time.
class Deflater {
public:
    Deflater() { m_init = deflateInit2(&m_stream, Z_BEST_SPEED, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater()
    {
        if (m_init == Z_OK)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    QByteArray compress(const QByteArray &bytes)
    {
        if (m_init != Z_OK)
            throw VelmoError::asrFailed(withResult("deflateInit2 failed: ", m_init));
        // Each payload is a whole gzip member of its own, as from a fresh state.
        deflateReset(&m_stream);
        QByteArray output(qsizetype(deflateBound(&m_stream, uLong(bytes.size()))), Qt::Uninitialized);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        m_stream.avail_in = uInt(bytes.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(output.data());
        m_stream.avail_out = uInt(output.size());
        const int result = deflate(&m_stream, Z_FINISH);
        if (result != Z_STREAM_END)
            throw VelmoError::asrFailed(withResult("gzip deflate failed: ", result));
        output.truncate(qsizetype(m_stream.total_out));
        return output;
    }

private:
    z_stream m_stream{};
    int m_init = Z_OK;
};

} // namespace

QByteArray gzipCompress(const QByteArray &bytes)
{
    if (quint64(bytes.size()) > std::numeric_limits<uInt>::max())
        throw VelmoError::asrFailed(withResult("gzip deflate failed: ", Z_BUF_ERROR));
    thread_local Deflater deflater;
    return deflater.compress(bytes);
}

QByteArray gzipDecompress(const QByteArray &bytes, qsizetype limit)
{
    if (quint64(bytes.size()) > std::numeric_limits<uInt>::max())
        throw VelmoError::asrFailed(withResult("gzip inflate failed: ", Z_BUF_ERROR));

    z_stream stream{};
    const int init = inflateInit2(&stream, detectHeaderWindowBits);
    if (init != Z_OK)
        throw VelmoError::asrFailed(withResult("inflateInit2 failed: ", init));

    struct End {
        z_stream *stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};

    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());

    QByteArray result;
    QByteArray window(inflateWindow, Qt::Uninitialized);
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(window.data());
        stream.avail_out = inflateWindow;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(inflateWindow - stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END)
            throw VelmoError::asrFailed(withResult("gzip inflate failed: ", status));
        if (result.size() + produced > limit)
            throw VelmoError::asrFailed(QStringLiteral("gzip inflate failed: output exceeds %1 bytes").arg(limit));
        result.append(window.constData(), produced);
        if (status == Z_STREAM_END)
            return result;
        // A stream cut short: everything offered was consumed and the window has room left.
        if (stream.avail_in == 0 && stream.avail_out > 0)
            return result;
    }
}

std::optional<std::uint32_t> readBigEndianUInt32(const QByteArray &bytes, qint64 offset)
{
    if (offset < 0 || offset > qint64(bytes.size()) - 4)
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace Velmo
