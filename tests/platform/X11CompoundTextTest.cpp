// Compound text as X programs write it: xterm's titles (the bytes as xprop shows them), the
// Japanese, Chinese and Korean sets, the X extensions (UTF-8 and named segments), and what
// a decoder must survive (a set it has no table for, a cut escape, direction marks).
#include "platform/linux/X11CompoundText.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(X11CompoundText, DecodesEveryCharacterSetItSwitchesTo)
{
    struct Case {
        QByteArray bytes;
        const char *text;
    };
    const Case cases[] = {
        // xterm -title, in a UTF-8 locale.
        {"Caf\xe9 \xf1", "Café ñ"},
        {"\xab\x1b-L\xbf\xe0\xd8\xd2\xd5\xe2\x1b-A\xbb \x1b-L\xdc\xd8\xe0", "«Привет» мир"},
        {"\x1b$(BF|K\\\x1b(B \x1b%G\xe2\x80\x94\x1b%@ compound", "日本 — compound"},
        {"a \x1b-b\xa4 b", "a € b"},
        {"\x1b-F\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc", "Ελληνικά"},
        {"\x1b-B\xa3\x1b-A\xf3" "d\x1b-B\xbc\xa9", "ŁódźŠ"},
        // The two-byte sets in the right half, and the one-byte Japanese sets.
        {"\x1b$)A\xd6\xd0\xce\xc4", "中文"},
        {"\x1b$)C\xc7\xd1\xb1\xdb", "한글"},
        {"\x1b$)B\xc6\xfc\xcb\xdc", "日本"},
        {"\x1b)I\xb1\xb2", "ｱｲ"},
        {"\x1b(J\\~", "¥‾"},
        // A named segment: its length, the encoding's name, STX, the text.
        {QByteArray("\x1b%/1\x80\x8c" "iso8859-15\x02\xa4", 18) + "!", "€!"},
        // Writing direction is a mark, not text.
        {"a\x9b" "2]b\x9b]c", "abc"},
        // A set with no table here, a two-byte one, a cut escape and UTF-8 left open.
        {"\x1b-Z\xe1 x", "\xef\xbf\xbd x"},
        {"\x1b$(Gab\x1b(B!", "\xef\xbf\xbd!"},
        {"abc\x1b", "abc"},
        {"\x1b%G\xc3\xa9t\xc3\xa9", "été"},
        // A character its set does not have, and a two-byte one cut in half where a long
        // title is cut.
        {"\x1b-C\xa5x", "\xef\xbf\xbdx"},
        {"\x1b$)C\xc7\xd1\xb1", "한\xef\xbf\xbd"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fromCompoundText(c.bytes).toStdString(), c.text) << c.bytes.toHex(' ').toStdString();
}
