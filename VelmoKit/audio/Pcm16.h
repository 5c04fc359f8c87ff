// Reading and writing signed 16-bit little-endian samples in byte buffers, independent of
// the host's byte order.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace Velmo {

inline std::int16_t pcm16Sample(QByteArrayView bytes, qsizetype index)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + index * 2;
    return std::int16_t(std::uint16_t(p[0]) | std::uint16_t(p[1]) << 8);
}

inline void appendPcm16Sample(QByteArray &bytes, std::int16_t sample)
{
    const auto value = std::uint16_t(sample);
    bytes.append(char(value & 0xff));
    bytes.append(char(value >> 8));
}

} // namespace Velmo
