// What a screen reader is told for the texts and keys the views draw.
#include "ui/kit/SpokenText.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;

// Each row pairs a drawn text with what is spoken; the markdown flag asks for the ** markers to be
// dropped, and a lone mark, even padded with spaces, is spoken as nothing.
TEST(SpokenText, WordsWithoutMarkupAndNothingForALoneSymbol)
{
    const struct {
        const char *drawn;
        bool markdown;
        const char *spoken;
    } cases[] = {
        {"Hold the key, say a sentence or two, then **release** it.", true,
         "Hold the key, say a sentence or two, then release it."},
        {"tap **Shift** to change", true, "tap Shift to change"},
        {"2 × faster", false, "2 × faster"},
        {"“", false, ""},
        {"+", false, ""},
        {" ⇧ ", false, ""},
        {"", false, ""},
        {"日本語", false, "日本語"},
    };
    // Streaming the drawn text names the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(spokenText(QString::fromUtf8(c.drawn), c.markdown), QString::fromUtf8(c.spoken)) << c.drawn;
}

TEST(SpokenText, KeysAreSaidByTheirNames)
{
    // In these rows the caption "shift" is spoken as "Shift" in place of the ⇧ symbol, a corner
    // "R" makes "Right Ctrl", and a label-less key is named from its caption.
    const struct {
        const char *label;
        const char *caption;
        const char *corner;
        const char *spoken;
    } cases[] = {
        {"⇧", "shift", "", "Shift"},
        {"Ctrl", "", "R", "Right Ctrl"},
        {"Alt", "", "", "Alt"},
        {"", "space", "", "Space"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keycapSpokenName(QString::fromUtf8(c.label), QString::fromUtf8(c.caption), QString::fromUtf8(c.corner)),
                  QString::fromUtf8(c.spoken))
            << c.label;
}
