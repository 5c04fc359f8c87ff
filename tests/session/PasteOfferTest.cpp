// The stages of a paste's offer on the in-process clipboard and PRIMARY selection: what each
// read or act of the user makes of an offer in each stage, and what the clipboard, the
// selection and the late reader are left with.
#include "platform/InMemoryClipboard.h"
#include "platform/InMemoryPrimarySelection.h"
#include "session/PasteOffer.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;
using namespace std::chrono_literals;

namespace {

using Stage = PasteOffer::Stage;

// Only the settle member is read here, by Event::settlePasses; the offer gets all three values at
// construction.
constexpr PasteOffer::Bounds bounds{50ms, 1000ms, 10ms};
// The focused program on the clipboard, so pasteIntoOtherApp reads as this target; usersProgram
// owns the user's clipboard and selection before the offer is made.
constexpr int target = 7;
constexpr int usersProgram = 3;

// Each value is turned into clipboard, selection, clock or offer calls by OfferedWords::play.
enum class Event {
    targetReads,
    userPastes,
    focusLeaves,
    // The user's paste from PRIMARY.
    middleClick,
    // A program reads PRIMARY of itself (a clipboard manager).
    selectionReadUnasked,
    settlePasses,
    sessionEnds,
};

// An offer of "words" over the user's clipboard and selection, taken to a stage as the
// paste takes it there.
class OfferedWords {
public:
    // The data-taken and user-acted handlers feed every clipboard event into the offer, so reads
    // made later by reach() and play() move its stage. toTargetAlone decides whether the clipboard
    // can tell the target's read from other programs' reads.
    explicit OfferedWords(bool toTargetAlone)
    {
        clipboard.tellsReadersApart = toTargetAlone;
        clipboard.focused = target;
        clipboard.copyFromOtherApp(ClipboardContents::plainText("user's"), usersProgram);
        primary.selectInOtherApp(QStringLiteral("user's selection"), usersProgram);
        clipboard.setDataTakenHandler([this](Clipboard::Reader reader) { offer.read(reader); });
        clipboard.setUserActedHandler([this](Clipboard::UserAction action) { offer.userActed(action); });
    }

    // Stages are reached cumulatively, as a real paste would: make, then the paste key on both the
    // offer and the clipboard, then a read, a report, or a report followed by a read. For example,
    // takenAfterReport is keySent, then reportUnread with no read, then one read.
    void reach(Stage stage)
    {
        // make reports true only where the clipboard tells readers apart; the "user's" contents
        // passed are what the offer treats as the user's clipboard to give back.
        EXPECT_EQ(offer.make(QStringLiteral("words"), ClipboardContents::plainText("user's")),
                  clipboard.tellsReadersApart);
        if (stage == Stage::made)
            return;
        offer.keySent();
        clipboard.sessionPasteKeySent();
        if (stage == Stage::taken)
            clipboard.pasteIntoOtherApp();
        if (stage == Stage::reportedUnread || stage == Stage::takenAfterReport)
            finish(start([this](CancellationToken) { return offer.reportUnread(); }));
        if (stage == Stage::takenAfterReport)
            clipboard.pasteIntoOtherApp();
        // Inside a helper, ASSERT_EQ only returns from reach, so a wrong starting stage is
        // reported but the case still goes on to play its event.
        ASSERT_EQ(offer.stage(), stage);
    }

    void play(Event event)
    {
        switch (event) {
        case Event::targetReads:
            clipboard.pasteIntoOtherApp();
            break;
        case Event::userPastes:
            clipboard.userPastes();
            break;
        case Event::focusLeaves:
            clipboard.focusLeaves();
            break;
        // A middle click counts both as a user paste on the clipboard and as a read of PRIMARY by
        // another program.
        case Event::middleClick:
            clipboard.userPastes();
            primary.pasteIntoOtherApp();
            break;
        case Event::selectionReadUnasked:
            primary.pasteIntoOtherApp();
            break;
        // Only the clock moves; whatever the offer does at the end of the settle bound runs from
        // its own timer.
        case Event::settlePasses:
            clock.advance(bounds.settle);
            break;
        case Event::sessionEnds:
            offer.end();
            break;
        }
    }

    InMemoryClipboard clipboard;
    InMemoryPrimarySelection primary;
    ManualClock clock;
    // Declared after the clipboard, selection and clock, so those are built before the offer that
    // holds them and destroyed after it.
    PasteOffer offer{clipboard, clock, &primary, bounds};
};

} // namespace

// For example, with toTargetAlone false the other programs read "words" until the reads settle,
// while with it true they read "user's" throughout; after an unread report, PRIMARY holds "words"
// until a read or the session's end gives the user's selection back.
TEST(PasteOffer, EachEventInEachStage)
{
    struct Case {
        const char *name;
        bool toTargetAlone;
        Stage from;
        Event event;
        Stage to;
        // What every other program reads from the clipboard, and PRIMARY, afterwards.
        const char *clipboard;
        const char *primary;
        // The late reader was told by this event.
        bool toldLate;
    };
    // Short aliases keep each table row on one or two lines.
    constexpr auto none = Stage::none;
    constexpr auto made = Stage::made;
    constexpr auto keySent = Stage::keySent;
    constexpr auto taken = Stage::taken;
    constexpr auto unread = Stage::reportedUnread;
    constexpr auto takenLate = Stage::takenAfterReport;
    const char *users = "user's";
    const char *selection = "user's selection";
    const Case cases[] = {
        {"a read before the key is no paste", true, made, Event::targetReads, made, users, selection, false},
        {"the target's read after the key takes it", true, keySent, Event::targetReads, taken, users, selection, false},
        {"the user's paste before the read changes no stage", true, keySent, Event::userPastes, keySent, users,
         selection, false},
        {"nor does the focus moving", true, keySent, Event::focusLeaves, keySent, users, selection, false},
        {"no timer ends an offer to the target alone", true, taken, Event::settlePasses, taken, users, selection,
         false},
        {"a read again after it took it", true, taken, Event::targetReads, taken, users, selection, false},
        {"the user's paste after the read ends it", true, taken, Event::userPastes, none, users, selection, false},
        {"so does the focus moving", true, taken, Event::focusLeaves, none, users, selection, false},
        {"the target's late read after the report", true, unread, Event::targetReads, takenLate, users, selection,
         true},
        {"a middle click after the report takes it from PRIMARY", true, unread, Event::middleClick, takenLate, users,
         "words", true},
        {"a read of PRIMARY that is no paste", true, unread, Event::selectionReadUnasked, unread, users, "words",
         false},
        {"the user's paste after the report, before any read", true, unread, Event::userPastes, unread, users,
         "words", false},
        {"the focus moving after the report", true, unread, Event::focusLeaves, unread, users, "words", false},
        {"the next session ends a reported offer", true, unread, Event::sessionEnds, none, users, selection, false},
        {"a read again after the late read", true, takenLate, Event::targetReads, takenLate, users, selection, false},
        {"the user's paste after the late read ends it", true, takenLate, Event::userPastes, none, users, selection,
         false},
        {"for all: a read before the key is no paste", false, made, Event::targetReads, made, "words", selection,
         false},
        {"for all: no timer before the read", false, keySent, Event::settlePasses, keySent, "words", selection, false},
        {"for all: the target's read after the key takes it", false, keySent, Event::targetReads, taken, "words",
         selection, false},
        {"for all: it ends once the reads settled", false, taken, Event::settlePasses, none, users, selection, false},
    };
    // Each case builds a fresh OfferedWords, so no case sees another's clipboard, selection, clock
    // or timers.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OfferedWords offered(c.toTargetAlone);
        offered.reach(c.from);
        int told = 0;
        // The subscription comes after reach, so the report made while reaching unread or
        // takenLate is not counted; only the event under test can add to told.
        offered.offer.onLateRead([&told] { ++told; });
        const int toldBefore = told;

        offered.play(c.event);
        EXPECT_EQ(offered.offer.stage(), c.to);
        EXPECT_EQ(offered.clipboard.text(), QString::fromUtf8(c.clipboard));
        EXPECT_EQ(offered.primary.text(), QString::fromUtf8(c.primary));
        EXPECT_EQ(told - toldBefore, c.toldLate ? 1 : 0);
        // isPending holds exactly while the stage is anything but none.
        EXPECT_EQ(offered.offer.isPending(), c.to != none);
    }
}
