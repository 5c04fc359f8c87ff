// Which of a text's other names on the X11 clipboard are that very text, so that it is read
// once: the UTF-8 MIME name unless line breaks may be written otherwise, compound text only
// while it needs no switch of sets; the same bytes are shared, never copied.
#include "platform/linux/X11TextTargets.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(X11TextTargets, AnotherNameIsTheTextOnlyWhereItCanBeWrittenOneWay)
{
    struct Case {
        const char *name;
        QByteArray target;
        QByteArray utf8;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"UTF-8 under its MIME name", "text/plain;charset=utf-8", "caf\xc3\xa9 \xe6\x97\xa5\n", "caf\xc3\xa9 \xe6\x97\xa5\n"},
        {"CR, which toolkits write otherwise there", "text/plain;charset=utf-8", "a\r\nb", std::nullopt},
        {"ASCII as compound text", "COMPOUND_TEXT", "a\tb\nc ~", "a\tb\nc ~"},
        {"Latin-1 as compound text", "COMPOUND_TEXT", "caf\xc3\xa9 \xc2\xa0\xc3\xbf", "caf\xe9 \xa0\xff"},
        {"nothing", "COMPOUND_TEXT", "", ""},
        {"a character of another set", "COMPOUND_TEXT", "a\xe6\x97\xa5", std::nullopt},
        {"Latin-2", "COMPOUND_TEXT", "\xc5\x81\xc3\xb3", std::nullopt},
        {"CR", "COMPOUND_TEXT", "a\r\nb", std::nullopt},
        {"other controls", "COMPOUND_TEXT", "a\x01", std::nullopt},
        {"DEL", "COMPOUND_TEXT", "a\x7f", std::nullopt},
        {"a C1 control", "COMPOUND_TEXT", "a\xc2\x85", std::nullopt},
        {"a cut character", "COMPOUND_TEXT", "a\xc3", std::nullopt},
        {"any other name", "text/html", "abc", std::nullopt},
        {"a text target", "STRING", "abc", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isX11TextUnderAnotherName(c.target), c.target != "text/html" && c.target != "STRING");
        const std::optional<QByteArray> same = x11TextUnderAnotherName(c.target, c.utf8);
        EXPECT_EQ(same, c.expected);
        if (same && *same == c.utf8 && !c.utf8.isEmpty())
            EXPECT_TRUE(same->isSharedWith(c.utf8)) << "a copy of the text";
    }
}

TEST(X11TextTargets, Latin1BecomesUtf8AndAsciiStaysShared)
{
    EXPECT_EQ(utf8FromLatin1("caf\xe9 \xa0\xff"), QByteArray("caf\xc3\xa9 \xc2\xa0\xc3\xbf"));
    const QByteArray ascii = "plain\ttext\n";
    EXPECT_TRUE(utf8FromLatin1(ascii).isSharedWith(ascii));
    EXPECT_EQ(utf8FromLatin1({}), QByteArray());
}
