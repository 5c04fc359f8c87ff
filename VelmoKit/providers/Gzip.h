// gzip for the binary recogniser protocol, through zlib: one deflate call with a gzip
// wrapper per payload, and an inflate that detects a zlib or gzip header by itself.
// Failures are VelmoError::asrFailed.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace Velmo {

// The most a received payload may inflate to; larger payloads fail instead of growing
// without bound.
constexpr qsizetype gzipDecompressLimit = 4 * 1024 * 1024;

QByteArray gzipCompress(const QByteArray &bytes);
// A stream cut short yields what was decoded so far; output beyond `limit` fails.
QByteArray gzipDecompress(const QByteArray &bytes, qsizetype limit = gzipDecompressLimit);

// The unsigned 32-bit big-endian integer at `offset`, or nothing when the offset is
// negative or fewer than 4 bytes remain from it.
std::optional<std::uint32_t> readBigEndianUInt32(const QByteArray &bytes, qint64 offset);

} // namespace Velmo
