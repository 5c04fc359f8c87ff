/*
 * Checks selectionIsCurrent, which decides whether a selection still belongs to the user by
 * comparing its time with the last time text was typed. It covers equal times, missing times on
 * either side, and server-time wraparound.
 */
#include "platform/SelectionAge.h"

#include <gtest/gtest.h>

using namespace Velmo;

TEST(SelectionAge, ASelectionMadeBeforeTheLastTypedTextIsNoLongerTheUsers)
{
    struct Case {
        const char *name;
        std::optional<std::uint32_t> selectedAt;
        std::optional<std::uint32_t> lastTypedAt;
        bool current;
    };
    const Case cases[] = {
        {"selected after typing", 5000, 4000, true},
        {"selected with the same event time", 5000, 5000, true},
        {"typed over since", 5000, 6000, false},
        {"nothing typed there since we watch", 5000, std::nullopt, true},
        {"no time from the owner, nothing typed", std::nullopt, std::nullopt, true},
        {"no time from the owner, typed there", std::nullopt, 6000, false},
        // Server time wraps around after 49.7 days.
        {"selected just after the wrap, typed before it", 10, 0xfffffff0u, true},
        {"typed just after the wrap, selected before it", 0xfffffff0u, 10, false},
    };
    // In the wrap cases, 10 counts as 26 ticks after 0xfffffff0, so the expected results treat
    // times as wrapping at 2^32.
    for (const Case &c : cases)
        EXPECT_EQ(selectionIsCurrent(c.selectedAt, c.lastTypedAt), c.current) << c.name;
}
