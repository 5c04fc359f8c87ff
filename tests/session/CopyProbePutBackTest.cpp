#include "session/CopyProbePutBack.h"

#include "platform/InMemoryClipboard.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

const ClipboardContents usersClipboard{{{"text/plain", "caption"}, {"image/png", QByteArray("\x89PNG", 4)}}};

} // namespace

// The probed program is offered the user's plain text alone; everyone gets the whole
// clipboard once it has asked, or after the bound, but never over a newer copy. An ask of
// the user's own paste (a session cancelled) is answered with everything already: the
// clipboard is not taken anew under it before the bound.
TEST(CopyProbePutBack, TheProbedProgramGetsEverythingOnceItAskedAndNothingOverwritesANewerCopy)
{
    constexpr Clipboard::ProgramId another = 9;
    struct Case {
        const char *name;
        bool asks;
        bool anotherCopies;
        Clock::Duration before;
        ClipboardContents after;
        bool userPastes = false;
    };
    const Case cases[] = {
        {"it asks", true, false, CopyProbePutBack::afterTheAsk, usersClipboard},
        {"it never asks", false, false, CopyProbePutBack::askBound, usersClipboard},
        {"another program copies first", false, true, CopyProbePutBack::askBound, ClipboardContents::plainText("newer")},
        {"the user pastes, and it asks", true, false, CopyProbePutBack::askBound, usersClipboard, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryClipboard clipboard;
        clipboard.tellsReadersApart = true;
        ManualClock clock;
        CopyProbePutBack putBack(clipboard, clock);
        putBack.putBack(usersClipboard);
        EXPECT_EQ(clipboard.contents(), usersClipboard) << "what everyone else gets";
        if (c.userPastes)
            putBack.userPasted();
        if (c.asks)
            clipboard.askWhatItHolds();
        const int writes = clipboard.writesByUs;
        if (c.anotherCopies)
            clipboard.copyFromOtherApp(ClipboardContents::plainText("newer"), another);
        clock.advance(c.before - CopyProbePutBack::afterTheAsk);
        EXPECT_EQ(putBack.isWaitingForTheProgram(), !c.anotherCopies);
        EXPECT_EQ(clipboard.writesByUs, writes) << "not taken anew before then";
        clock.advance(CopyProbePutBack::afterTheAsk);
        EXPECT_FALSE(putBack.isWaitingForTheProgram());
        EXPECT_EQ(clipboard.contents(), c.after);
        // No offer is left on: the probed program's next ask gets the whole clipboard.
        clipboard.askWhatItHolds();
        EXPECT_FALSE(clipboard.offeredProgramAsked());
        EXPECT_EQ(clock.pendingTimers(), 0);
    }
}

// While the probed program has not asked, nothing wakes up for it: the clipboard tells of
// the ask, however late a busy program makes it.
TEST(CopyProbePutBack, WaitsForTheAskWithoutWakingUp)
{
    InMemoryClipboard clipboard;
    clipboard.tellsReadersApart = true;
    ManualClock clock;
    CopyProbePutBack putBack(clipboard, clock);
    putBack.putBack(usersClipboard);
    const int started = clock.timersStarted();
    clock.advance(CopyProbePutBack::askBound - std::chrono::seconds(1));
    EXPECT_EQ(clock.timersStarted(), started) << "no timer while it waits";
    EXPECT_TRUE(putBack.isWaitingForTheProgram());

    clipboard.askWhatItHolds();
    clock.advance(CopyProbePutBack::afterTheAsk);
    EXPECT_FALSE(putBack.isWaitingForTheProgram());
    clipboard.askWhatItHolds();
    EXPECT_FALSE(clipboard.offeredProgramAsked()) << "no offer is left on";
    EXPECT_EQ(clipboard.contents(), usersClipboard);
    EXPECT_EQ(clock.pendingTimers(), 0);
}
