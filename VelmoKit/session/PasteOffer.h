// A paste's words on the clipboard, from the offer to its end. They are offered to the
// focused program alone where the clipboard can do that: it gets our text whenever it asks,
// and everyone else the user's clipboard (an empty one included), which it gets too once it
// has read our text and the user pastes or copies again (a paste key, a middle click, a
// click in a menu), moves the focus, or starts the next session: a busy program may read
// long after the key, and read again when it pastes, and typing on meanwhile changes
// nothing. Elsewhere the clipboard comes back once the target has taken our text. A paste
// the target has not read within a bound is reported, and our text goes to the user's next
// paste: the target's own, late, or one in whichever program has the focus then (the
// focused window may take no text), or a middle click anywhere, the words being the PRIMARY
// selection too; everyone else keeps the user's clipboard until the user copies or the next
// session (or, where readers cannot be told apart, the text is there for all). A read after
// the report is told (see onLateRead). A terminal that pastes PRIMARY gets the words there
// for its paste key, and the selection comes back as the clipboard does (see
// PrimarySelectionPaste). Main thread.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Clock.h"
#include "platform/Clipboard.h"
#include "platform/PrimarySelection.h"
#include "session/PrimarySelectionPaste.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Velmo {

class PasteOffer {
public:
    struct Bounds {
        // After the target first reads the words, how long it may go on reading (other
        // formats) before a clipboard that gave them to all is put back.
        Clock::Duration settle;
        // How long the target may take to read the words after its paste key.
        Clock::Duration unread;
        // How often a wait for the target looks.
        Clock::Duration poll;
    };

    // The stages of an offer: made, its key sent, then taken, or reported unread and perhaps
    // taken after that. Its end returns it to none.
    enum class Stage {
        // No offer: the clipboard is the user's.
        none,
        // The words are on the clipboard; reads before the paste key are not its paste.
        made,
        // The paste key is sent, or the words are left for one by hand.
        keySent,
        // Its target read the words; given to all, they go once the reads settled.
        taken,
        // Not read within the bound, and reported: the words wait for the user's next paste.
        reportedUnread,
        // Read after the report, by the target or the user's next paste.
        takenAfterReport,
    };
    // How the clipboard comes back at the end: at once, or, once its paste was read and the
    // user acted since, for everyone but the late reads of that paste (where the clipboard
    // tells them apart).
    enum class RestoreAs { atOnce, afterItsPaste };

    // `primary`: where a terminal's paste and an unread paste are put as the PRIMARY
    // selection; none: the words are never put there.
    PasteOffer(Clipboard &clipboard, Clock &clock, PrimarySelection *primary, Bounds bounds);
    // Puts the clipboard back at once.
    ~PasteOffer();
    PasteOffer(const PasteOffer &) = delete;
    PasteOffer &operator=(const PasteOffer &) = delete;

    // Puts `text` on the clipboard, for the focused program alone where the clipboard can do
    // that (true) or for all; `saved` is what comes back at the end.
    bool make(QString text, ClipboardContents saved);
    // Puts the words on the clipboard again, for the program focused now (a copy that came
    // late was put back over them); true when they went to it alone.
    bool putAgain();
    // Waits, within `bound`, for the target of the offer to ask the clipboard what it
    // holds; whether it did.
    QCoro::Task<bool> targetAsks(Clock::Duration bound);
    // The paste key went, or the words are left for one by hand: reads are its paste now.
    void keySent();
    // Whether the target reads the words (the clipboard's or PRIMARY's) within the bound
    // after its key.
    QCoro::Task<bool> targetTakes();
    // The unread words wait for the user's next paste, in any program, and as the PRIMARY
    // selection for a middle click; done once what the selection held has been read.
    QCoro::Task<void> reportUnread();
    // Forgets the offer and leaves `text` on the clipboard for all (and as PRIMARY too, when
    // `asPrimaryToo`).
    void leaveForAll(const QString &text, bool asPrimaryToo);
    // Ends the offer: the clipboard comes back, unless someone copied since the offer.
    void end(RestoreAs how = RestoreAs::atOnce);
    // Forgets the offer: the clipboard keeps what it holds now.
    void drop();

    // The clipboard's reads and the user's acts while an offer is on.
    void read(Clipboard::Reader reader);
    void userActed(Clipboard::UserAction action);
    // `read` is told when the words reported unread are read after all (by the target, or
    // the user's paste elsewhere), at once if they have been.
    void onLateRead(std::function<void()> read);

    // Whether there is a PRIMARY selection to put the words in.
    bool canHoldPrimary() const { return m_primary.has_value(); }
    // A terminal that pastes PRIMARY: `text` is the selection for its paste key, until it has
    // read it or the bound passed. Only where canHoldPrimary(); cancelled while what the
    // selection held is read: CancelledError, and the selection is left alone.
    QCoro::Task<void> holdPrimaryForTheKey(QString text, CancellationToken token);
    // What PRIMARY held before the key's hold comes back (unless the user selected since).
    void givePrimaryBackFromTheKey();

    Stage stage() const { return m_offer.stage; }
    bool isPending() const { return m_offer.stage != Stage::none; }
    // An offer is on whose words nobody has read yet (before the report or after it).
    bool isUnread() const;
    bool isKeyWaitingForTheTarget() const { return m_keyWaits; }
    bool isSelectionRestorePending() const { return m_primary && m_primary->isPending(); }

private:
    struct Offer {
        Stage stage = Stage::none;
        QString text;
        ClipboardContents saved;
        std::uint64_t changeCountAfterWrite = 0;
        std::uint64_t timer = 0;
        // Beside the stage: the clipboard decides at each put whether the words go to the
        // target alone, and every stage but the report is passed either way.
        bool alone = false;
        // Beside the stage: the user's last act while the words are unread, which may come
        // at any stage before the read (before the key too). The user pasted, and has not
        // moved the focus since.
        bool userPasted = false;
        // Beside the stage: the PRIMARY hold of words reported unread, while it lasts. A
        // paste from the clipboard ends it, the offer's end too; a middle click that took
        // the words does not (the selection comes back after its settle by itself).
        std::optional<CancellationSource> primaryHold;
        std::function<void()> lateRead;
    };

    bool isReported() const;
    bool isTaken() const;
    void primaryRead();
    void givePrimaryBack(Offer &offer);
    void scheduleEnd(Clock::Duration delay);
    void cancelTimer();

    Clipboard &m_clipboard;
    Clock &m_clock;
    PrimarySelection *m_primarySelection;
    Bounds m_bounds;
    Offer m_offer;
    // The last offer's target read the words, from the clipboard or as PRIMARY. Beside the
    // offer: it is asked after the offer may have ended (put back after its settle, or the
    // user acted), and a terminal's read of PRIMARY answers it without taking the offer.
    bool m_taken = false;
    // A paste key waits for the target to ask about the offer.
    bool m_keyWaits = false;
    std::optional<PrimarySelectionPaste> m_primary;
};

} // namespace Velmo
