#include "platform/linux/X11CompoundText.h"

#include <unicode/ucnv.h>

#include <memory>

namespace Velmo {

namespace {

constexpr char escape = 0x1b;
// The 8-bit control sequence introducer: compound text marks writing direction with it.
constexpr unsigned char controlSequence = 0x9b;

// A character set as designated into one half of the byte range: a few small sets decoded
// here, the others by ICU's converter of the encoding that holds them in the right half
// (ISO 8859 parts, EUC for the two-byte sets), or none known.
struct CharacterSet {
    enum Kind { ascii, jisRoman, jisKatakana, converted, unknown };
    Kind kind = ascii;
    const char *converter = nullptr;
    int width = 1;
};

// "ESC ( F" or "ESC ) F": a set of 94 characters.
CharacterSet set94(char final)
{
    switch (final) {
    case 'B':
        return {CharacterSet::ascii};
    case 'J':
        return {CharacterSet::jisRoman};
    case 'I':
        return {CharacterSet::jisKatakana};
    default:
        return {CharacterSet::unknown};
    }
}

// "ESC - F": the right half of an ISO 8859 part.
CharacterSet set96(char final)
{
    static const struct {
        char final;
        const char *converter;
    } parts[] = {{'A', "ISO-8859-1"},  {'B', "ISO-8859-2"},  {'C', "ISO-8859-3"},  {'D', "ISO-8859-4"},
                 {'F', "ISO-8859-7"},  {'G', "ISO-8859-6"},  {'H', "ISO-8859-8"},  {'L', "ISO-8859-5"},
                 {'M', "ISO-8859-9"},  {'T', "ISO-8859-11"}, {'V', "ISO-8859-10"}, {'Y', "ISO-8859-13"},
                 {'_', "ISO-8859-14"}, {'b', "ISO-8859-15"}, {'f', "ISO-8859-16"}};
    for (const auto &part : parts) {
        if (part.final == final)
            return {CharacterSet::converted, part.converter};
    }
    return {CharacterSet::unknown};
}

// "ESC $ ( F" or "ESC $ ) F": a set of 94 × 94 characters, two bytes each.
CharacterSet set94x94(char final)
{
    switch (final) {
    case 'A':
        return {CharacterSet::converted, "GB2312", 2};
    case '@':
    case 'B':
        return {CharacterSet::converted, "EUC-JP", 2};
    case 'C':
        return {CharacterSet::converted, "EUC-KR", 2};
    default:
        return {CharacterSet::unknown, nullptr, 2};
    }
}

QString converted(const char *converterName, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(converterName, &error), &ucnv_close);
    if (U_FAILURE(error))
        return QString(bytes.size(), QChar::ReplacementCharacter);
    QString text(bytes.size() * 2, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                         bytes.constData(), int32_t(bytes.size()), &error);
    if (U_FAILURE(error))
        return QString(bytes.size(), QChar::ReplacementCharacter);
    text.truncate(length);
    // Some converters stand SUB for what they cannot read; none belongs in a title.
    text.replace(QChar(0x1a), QChar::ReplacementCharacter);
    return text;
}

class Decoder {
public:
    explicit Decoder(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    QString decoded()
    {
        while (m_at < m_bytes.size()) {
            const auto byte = static_cast<unsigned char>(m_bytes[m_at]);
            if (byte == escape)
                readEscape();
            else if (byte == controlSequence)
                skipControlSequence();
            else if (byte == ' ' || byte == '\t' || byte == '\n')
                appendAsIs(byte);
            else if (byte < 0x20 || (byte >= 0x7f && byte < 0xa0))
                ++m_at; // no other control has a place in compound text
            else
                readCharacterByte(byte);
        }
        flush();
        return m_text;
    }

private:
    void appendAsIs(unsigned char byte)
    {
        flush();
        m_pendingHalfOfUnknown = false;
        m_text += QChar(byte);
        ++m_at;
    }

    void readCharacterByte(unsigned char byte)
    {
        ++m_at;
        const bool right = byte & 0x80;
        const CharacterSet &set = right ? m_right : m_left;
        const unsigned char code = byte & 0x7f;
        switch (set.kind) {
        case CharacterSet::ascii:
            flush();
            m_text += QChar(code);
            return;
        case CharacterSet::jisRoman:
            flush();
            m_text += code == 0x5c ? QChar(0x00a5) : code == 0x7e ? QChar(0x203e) : QChar(code);
            return;
        case CharacterSet::jisKatakana:
            flush();
            m_text += code >= 0x21 && code <= 0x5f ? QChar(0xff61 + code - 0x21) : QChar(QChar::ReplacementCharacter);
            return;
        case CharacterSet::unknown:
            flush();
            // One mark for each character, however many bytes it takes.
            if (m_pendingHalfOfUnknown || set.width == 1)
                m_text += QChar::ReplacementCharacter;
            m_pendingHalfOfUnknown = set.width == 2 && !m_pendingHalfOfUnknown;
            return;
        case CharacterSet::converted:
            if (m_run.converter != set.converter)
                flush();
            m_run.converter = set.converter;
            // The converters read the set in the right half.
            m_run.bytes += char(byte | 0x80);
            return;
        }
    }

    void flush()
    {
        m_text += converted(m_run.converter, m_run.bytes);
        m_run = {};
    }

    bool has(qsizetype count) const { return m_at + count <= m_bytes.size(); }
    char byteAt(qsizetype offset) const { return m_bytes[m_at + offset]; }

    void readEscape()
    {
        flush();
        m_pendingHalfOfUnknown = false;
        const char first = has(2) ? byteAt(1) : 0;
        const char second = has(3) ? byteAt(2) : 0;
        const char third = has(4) ? byteAt(3) : 0;
        if (first == '(' && second) {
            m_left = set94(second);
            m_at += 3;
        } else if (first == ')' && second) {
            m_right = set94(second);
            m_at += 3;
        } else if (first == '-' && second) {
            m_right = set96(second);
            m_at += 3;
        } else if (first == '$' && second == '(' && third) {
            m_left = set94x94(third);
            m_at += 4;
        } else if (first == '$' && second == ')' && third) {
            m_right = set94x94(third);
            m_at += 4;
        } else if (first == '$' && (second == '@' || second == 'A' || second == 'B')) {
            m_left = set94x94(second);
            m_at += 3;
        } else if (first == '%' && second == 'G') {
            m_at += 3;
            readUtf8();
        } else if (first == '%' && second == '/' && has(6)) {
            readExtendedSegment();
        } else {
            skipUnknownEscape();
        }
    }

    // "ESC % G" … "ESC % @": UTF-8, as X libraries write what no other set holds.
    void readUtf8()
    {
        qsizetype end = m_bytes.indexOf("\x1b%@", m_at);
        if (end < 0)
            end = m_bytes.size();
        m_text += QString::fromUtf8(m_bytes.mid(m_at, end - m_at));
        m_at = std::min(end + 3, m_bytes.size());
    }

    // "ESC % / F M L", then M L bytes: the encoding's name, STX, and the text in it.
    void readExtendedSegment()
    {
        const qsizetype length = (static_cast<unsigned char>(byteAt(4)) & 0x7f) * 128
            + (static_cast<unsigned char>(byteAt(5)) & 0x7f);
        const QByteArray segment = m_bytes.mid(m_at + 6, length);
        m_at = std::min(m_at + 6 + length, m_bytes.size());
        const qsizetype nameEnd = segment.indexOf('\x02');
        if (nameEnd < 0) {
            m_text += QChar::ReplacementCharacter;
            return;
        }
        // X names encodings by registry and encoding ("iso8859-14", "big5-0"); ICU knows
        // most by the registry's name.
        QByteArray name = segment.left(nameEnd);
        if (name.endsWith("-0"))
            name.chop(2);
        m_text += converted(name.constData(), segment.mid(nameEnd + 1));
    }

    void skipUnknownEscape()
    {
        ++m_at;
        while (m_at < m_bytes.size() && byteAt(0) >= 0x20 && byteAt(0) <= 0x2f)
            ++m_at;
        if (m_at < m_bytes.size())
            ++m_at;
    }

    // CSI 1 ], CSI 2 ], CSI ]: left-to-right, right-to-left, and back; the text is kept in
    // its order.
    void skipControlSequence()
    {
        flush();
        ++m_at;
        while (m_at < m_bytes.size() && !(byteAt(0) >= 0x40 && byteAt(0) <= 0x7e))
            ++m_at;
        if (m_at < m_bytes.size())
            ++m_at;
    }

    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    QString m_text;
    CharacterSet m_left{CharacterSet::ascii};
    CharacterSet m_right{CharacterSet::converted, "ISO-8859-1"};
    struct {
        const char *converter = nullptr;
        QByteArray bytes;
    } m_run;
    bool m_pendingHalfOfUnknown = false;
};

} // namespace

QString fromCompoundText(const QByteArray &bytes)
{
    return Decoder(bytes).decoded();
}

} // namespace Velmo
