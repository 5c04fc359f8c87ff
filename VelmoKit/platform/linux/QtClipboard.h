// The desktop clipboard through QClipboard (on X11: the CLIPBOARD selection). The change
// counter moves on each of our writes and on each change by another program; Qt's own
// notice of our writes is not counted twice. Data we put on the clipboard tells us when
// another program reads it. On X11 another program's data is read on a worker thread with
// a connection of its own (X11SelectionReader): an owner that does not list its formats
// within `ownerAnswerBound` (`copyOwnerAnswerBound` for a copy made on a copy key) is not
// read at all (its data reads as none), and one that then sends nothing for
// `readStallBound` keeps only what came before; data that keeps coming is read whole, up
// to `readSizeLimit` in all. Elsewhere Qt reads it, and waits for it.
// Main thread; needs a QGuiApplication.
//
// On X11 every request for our data names the window asking for it, and so the X client
// behind it, and the X server tells that client's process: an offer to the focused program
// answers that program's process with our text, over whichever of its connections it
// asks, and every other with what it is given for them; once it follows the focus, the
// process of the window that has the keyboard focus as a request comes gets our text too.
// The process is asked of the server for each request: a client id outlives its program,
// given to the next one that connects.
// Large data of ours is sent from a thread of its own (X11SelectionServer), never from the
// main thread as Qt would.
#pragma once

#include "platform/Clipboard.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
struct xcb_selection_request_event_t;

namespace Velmo {

class ClipboardReaderFilter;
class Executor;
class ProcessEndWatch;
class X11SelectionReader;
class X11SelectionServer;
class X11UserActions;

class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds ownerAnswerBound{200};
    // How long the owner of a copy made on a copy key may take to list its formats.
    static constexpr std::chrono::milliseconds copyOwnerAnswerBound{2000};
    static constexpr std::chrono::milliseconds readStallBound{1000};
    static constexpr qsizetype readSizeLimit = qsizetype(256) * 1024 * 1024;
    // After a paste read the offer, how long no program asks before every program hears
    // of a change; where the last request named its time, which tells the paste's later
    // requests from any after the change, a moment: the user's next paste may come soon.
    static constexpr std::chrono::milliseconds pasteQuiet{250};
    static constexpr std::chrono::milliseconds timedPasteQuiet{50};

    QtClipboard();
    ~QtClipboard() override;

    std::uint64_t changeCount() const override { return m_changeCount; }
    // On X11: the clipboard's owner window, asked of the server.
    std::optional<OwnerId> currentOwner() const override;
    QCoro::Task<std::optional<QString>> readText() override;
    QCoro::Task<std::optional<QString>> readCopiedText() override;
    QCoro::Task<ClipboardContents> readContents() override;
    void setContents(const ClipboardContents &contents) override;
    bool offerToFocusedProgram(const QString &text, const ClipboardContents &others) override;
    // On X11 the offer stays: it tells each read by the paste that asked for it (see WhoseRead).
    void endOfferAfterItsPaste(const ClipboardContents &contents) override;
    bool offeredProgramAsked() const override;
    void setOfferAskedHandler(std::function<void()> handler) override { m_offerAsked = std::move(handler); }
    void offerFollowsTheFocus() override;
    void offeredTextTakenElsewhere() override;
    void setDataTakenHandler(std::function<void(Reader)> handler) override { m_dataTaken = std::move(handler); }
    void setChangedHandler(std::function<void()> handler) override { m_changed = std::move(handler); }
    // On X11: see X11UserActions.
    void setUserActedHandler(std::function<void(UserAction)> handler) override { m_userActed = std::move(handler); }
    // On X11: each request for TARGETS while our data is on the clipboard.
    void setFormatsToldHandler(std::function<void(const FormatsTold &)> handler) override
    {
        m_formatsTold = std::move(handler);
    }
    // On X11: programs are processes, whichever X connection they use (the server tells
    // each connection's process), and a change's are those that the server announced as the
    // clipboard's new owner since the change before (none: emptied).
    std::optional<ProgramId> focusedProgram() const override;
    std::optional<bool> changedBy(ProgramId program) const override;

    // Called by our data when another program reads it.
    void noticeDataTaken(Reader reader);

private:
    bool ownsOurData() const;
    // Tells the user's actions from now on, `focusWindow` losing the focus among them.
    void watchTheUser(std::uint32_t focusWindow);
    // No read is the offer's any more, and the user's keys and clicks are heard no more.
    void endOffer();
    // Whether the clipboard is read on the worker (on X11, unless it holds our data); else
    // Qt reads it here.
    bool readsOnWorker() const;
    // What the clipboard holds, through Qt: our own data, or what Qt reads elsewhere.
    ClipboardContents readThroughQt(bool textOnly) const;
    static QCoro::Task<ClipboardContents> readOnWorker(std::shared_ptr<Executor> worker,
                                                      std::shared_ptr<X11SelectionReader> reader, bool textOnly,
                                                      std::chrono::milliseconds ownerBound);
    // The plain text it holds, its owner given `ownerBound` to list its formats.
    QCoro::Task<std::optional<QString>> readTextWithin(std::chrono::milliseconds ownerBound);
    void noticeChanged();
    // After a paste read our offer and the programs stopped asking: every program hears of
    // a change, so that none pastes again from what it kept.
    void announceAfterAPaste();
    void put(QMimeData *data);
    // Puts `data` (none: empties it) on the clipboard as ours, without counting a change.
    void write(QMimeData *data);
    // New data for the offer on the clipboard (see offerToFocusedProgram).
    QMimeData *offeredData();
    // Notes the data of `contents` that X11SelectionServer sends, by the targets it answers.
    void noteLargeData(const ClipboardContents &contents);
    // Hands a request for large data of ours to X11SelectionServer; false when Qt answers
    // it (the offered program gets our text from Qt).
    bool serveLargeData(const xcb_selection_request_event_t &request);

    std::uint64_t m_changeCount = 0;
    bool m_writing = false;
    mutable bool m_readingOurOwn = false;
    QPointer<QMimeData> m_ours;
    std::unique_ptr<ClipboardReaderFilter> m_readers;
    // The worker and its reader (used only there) outlive us while a read is running.
    std::shared_ptr<Executor> m_readThread;
    std::shared_ptr<X11SelectionReader> m_reader;
    std::unique_ptr<X11SelectionServer> m_server;
    // Our data that the server sends, by target; the client a paste is offered to.
    std::map<std::uint32_t, QByteArray> m_largeData;
    std::optional<std::uint32_t> m_offeredTo;
    struct Offered {
        QString text;
        ClipboardContents others;
    };
    Offered m_offered;
    QTimer m_pasteQuiet;
    std::vector<std::optional<ProgramId>> m_changeOwners;
    std::function<void(Reader)> m_dataTaken;
    std::function<void()> m_changed;
    std::function<void(UserAction)> m_userActed;
    std::function<void()> m_offerAsked;
    std::function<void(const FormatsTold &)> m_formatsTold;
    std::unique_ptr<X11UserActions> m_userActions;
    std::unique_ptr<ProcessEndWatch> m_offeredProgramEnd;
    // Counts the offers made, to tell the current one.
    std::uint64_t m_offers = 0;
};

} // namespace Velmo
