#include "platform/linux/X11TextTargets.h"

#include <cstring>

namespace Velmo {

namespace {

bool isAscii(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

// Compound text with no switch of sets: ASCII's graphic characters, tab and newline on
// the left, Latin-1's upper half (from U+00A0) on the right. Text holding anything else
// has no single way of being written in it. The same bytes when the text is ASCII.
std::optional<QByteArray> latin1CompoundText(const QByteArray &utf8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.constData());
    const qsizetype size = utf8.size();
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == '\t' || byte == '\n' || (byte >= 0x20 && byte < 0x7f))
            continue;
        // U+00A0 to U+00FF: C2 A0..BF and C3 80..BF.
        const bool upperHalf = i + 1 < size
                               && ((byte == 0xc2 && bytes[i + 1] >= 0xa0 && bytes[i + 1] <= 0xbf)
                                   || (byte == 0xc3 && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0xbf));
        if (!upperHalf)
            return std::nullopt;
        ascii = false;
        ++i;
    }
    if (ascii)
        return utf8;
    QByteArray latin1;
    latin1.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            latin1.append(char(byte));
        } else {
            latin1.append(char(((byte & 0x03) << 6) | (bytes[i + 1] & 0x3f)));
            ++i;
        }
    }
    return latin1;
}

} // namespace

const QList<QByteArray> &x11TextTargets()
{
    static const QList<QByteArray> targets = {"UTF8_STRING", "STRING", "TEXT", "text/plain"};
    return targets;
}

bool isX11TextUnderAnotherName(const QByteArray &target)
{
    return target == x11Utf8MimeTarget || target == "COMPOUND_TEXT";
}

std::optional<QByteArray> x11TextUnderAnotherName(const QByteArray &target, const QByteArray &utf8)
{
    if (target == x11Utf8MimeTarget) {
        if (std::memchr(utf8.constData(), '\r', size_t(utf8.size())))
            return std::nullopt;
        return utf8;
    }
    if (target == "COMPOUND_TEXT")
        return latin1CompoundText(utf8);
    return std::nullopt;
}

QByteArray utf8FromLatin1(const QByteArray &latin1)
{
    if (isAscii(latin1))
        return latin1;
    QByteArray utf8;
    utf8.reserve(latin1.size() * 2);
    for (const char byte : latin1) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8.append(byte);
        } else {
            utf8.append(char(0xc0 | (code >> 6)));
            utf8.append(char(0x80 | (code & 0x3f)));
        }
    }
    return utf8;
}

} // namespace Velmo
