// The user's clipboard as a session reads it to put it back: read once, from the press on,
// and taken by the copy probe and the paste alike while it still holds what was read.
// Another program's data can take seconds to come (a slow owner, tens of megabytes), so
// a read starts as the session starts, beside the other reads of the focused application,
// and whoever needs it waits only for what has not come yet. A read that a change
// overtakes (a copy by anyone, this program included, or a new owner whose notice has
// not come yet) is read again. Main thread only.
#pragma once

#include "foundation/Cancellation.h"
#include "foundation/Waiter.h"
#include "platform/Clipboard.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Velmo {

class UsersClipboard {
public:
    // How often it is read when copies overtake the read: once more, so that an owner which
    // keeps changing costs two reads' bounds at most.
    static constexpr int readAttempts = 2;

    explicit UsersClipboard(Clipboard &clipboard);
    // A read still running ends without this object.
    ~UsersClipboard();
    UsersClipboard(const UsersClipboard &) = delete;
    UsersClipboard &operator=(const UsersClipboard &) = delete;

    // Starts reading it afresh, for a `read()` to come.
    void readAhead();
    // What it holds: what was read, or is being read, while it has not changed since;
    // otherwise read now.
    QCoro::Task<ClipboardContents> read();
    // Reads it afresh and gives what that read gives, however the clipboard changes
    // meanwhile; a `read()` to come takes it while the clipboard still holds it.
    QCoro::Task<ClipboardContents> readNow();
    // Lets go of what was read (it may be large).
    void forget();

    bool isReading() const { return m_pending.has_value(); }

private:
    // How the clipboard stood when a read began.
    struct Stamp {
        std::uint64_t changeCount = 0;
        std::optional<Clipboard::OwnerId> owner;
    };
    struct Read {
        Stamp stamp;
        ClipboardContents contents;
    };
    // A read on its way, and who waits for it.
    struct Progress {
        std::optional<ClipboardContents> contents;
        std::vector<Waiter<void>> waiting;
    };
    struct Pending {
        Stamp stamp;
        std::shared_ptr<Progress> progress;
    };

    Pending startReading();
    static QCoro::Task<ClipboardContents> resultOf(Pending pending);
    Stamp stampNow() const;
    bool stillHolds(const Stamp &stamp) const;
    QCoro::Task<void> readInBackground(Pending pending, CancellationToken alive);

    Clipboard &m_clipboard;
    std::optional<Read> m_read;
    std::optional<Pending> m_pending;
    CancellationSource m_alive;
};

} // namespace Velmo
